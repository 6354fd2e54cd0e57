#include "platform/gstreamer/url/reports.h"

#include <algorithm>

namespace vexa_gst {

namespace {

using Callbacks = VexaMediaPlayerCallbacks;

template <auto Slot, typename... Arguments>
void call(const Callbacks& to, Arguments... arguments) {
  if (to.*Slot != nullptr) {
    (to.*Slot)(to.context, arguments...);
  }
}

}  // namespace

Report stateReport(VexaMediaPlayerState_e state) {
  return [state](const Callbacks& to) { call<&Callbacks::state_changed>(to, state); };
}

Report errorReport(VexaMediaError_e error) {
  return [error](const Callbacks& to) {
    call<&Callbacks::error>(to, error, VEXA_MEDIA_SUB_ERROR_NONE);
  };
}

Report durationReport(GstClockTime duration) {
  return [duration](const Callbacks& to) {
    VexaMediaPlayerMetaData_t data{};
    data.type = VEXA_MEDIA_PLAYER_META_DATA_DURATION;
    data.duration = static_cast<double>(duration) / static_cast<double>(GST_SECOND);
    call<&Callbacks::meta_data>(to, &data);
  };
}

Report frameSizeReport(const FrameSize& size) {
  return [size](const Callbacks& to) {
    VexaMediaPlayerMetaData_t data{};
    data.type = VEXA_MEDIA_PLAYER_META_DATA_VIDEO_SIZE;
    data.width = size.width;
    data.height = size.height;
    data.pixel_aspect_ratio = size.pixel_aspect_ratio;
    call<&Callbacks::meta_data>(to, &data);
  };
}

Report rateReport(double rate) {
  return [rate](const Callbacks& to) { call<&Callbacks::start_rate_changed>(to, rate); };
}

Report seekDoneReport() {
  return [](const Callbacks& to) { call<&Callbacks::seek_done>(to); };
}

Report tracksReport(VexaMediaPlayerTrackType_e type) {
  return [type](const Callbacks& to) { call<&Callbacks::track_info_changed>(to, type); };
}

Report initDataReport(int type, const std::string& data, int request) {
  return [type, data, request](const Callbacks& to) {
    call<&Callbacks::drm_init_data>(to, type, data.data(), static_cast<int>(data.size()), request);
  };
}

Report cueTrackReport(const CueTrackDescription& track) {
  return [track](const Callbacks& to) {
    VexaMediaPlayerTextCueTrack_t record{
        track.index, track.kind, track.id.c_str(), track.language.c_str(), track.label.c_str(),
        track.mode,  ""};
    call<&Callbacks::add_text_cue_track>(to, &record);
  };
}

Report cueReport(int track, const Cue& cue) {
  return [track, cue](const Callbacks& to) {
    VexaMediaPlayerTextCue_t record{};
    record.index = track;
    record.start = static_cast<int32_t>(std::min(cue.start, kOpenEnd));
    record.end = static_cast<int32_t>(cue.end);
    record.data = cue.text.data();
    record.size = static_cast<uint32_t>(cue.text.size());
    call<&Callbacks::add_text_cue>(to, &record);
  };
}

Report cueTrackRemovalReport(int track) {
  return [track](const Callbacks& to) { call<&Callbacks::remove_text_cue_track>(to, track); };
}

}  // namespace vexa_gst
