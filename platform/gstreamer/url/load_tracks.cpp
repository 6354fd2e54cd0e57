// Tracks, cues and subtitles of a load.
#include <algorithm>
#include <utility>

#include "platform/gstreamer/base/framework.h"
#include "platform/gstreamer/url/load.h"

namespace vexa_gst {

bool Load::getTrackCount(VexaMediaPlayerTrackType_e type, unsigned int* count) const {
  const std::vector<Track>* list = tracks_.list().ofType(type);
  if (!tracks_.isAnnounced() || list == nullptr) {
    return false;
  }
  *count = static_cast<unsigned int>(list->size());
  return true;
}

bool Load::getTrackInfo(VexaMediaPlayerTrackType_e type, int index,
                        VexaMediaPlayerTrackInfo_t* info) const {
  const Track* track = tracks_.list().find(type, index);
  if (!tracks_.isAnnounced() || track == nullptr) {
    return false;
  }
  VexaMediaPlayerTrackInfo_t filled{};
  fillTrackInfo(type, *track, index, &filled);
  filled.selected = tracks_.isSelected(type, index) ? 1 : 0;
  const bool is_on_screen = type == VEXA_MEDIA_PLAYER_TRACK_VIDEO && frame_size_.width > 0 &&
                            index == tracks_.current(type);
  if (is_on_screen) {
    filled.width = frame_size_.width;
    filled.height = frame_size_.height;
    filled.pixel_aspect_ratio = frame_size_.pixel_aspect_ratio;
  }
  *info = filled;
  return true;
}

bool Load::selectTrack(VexaMediaPlayerTrackType_e type, int index) {
  const Track* track = tracks_.list().find(type, index);
  if (!isActive() || track == nullptr || !track->is_present || !tracks_.isPlayed(type)) {
    return false;
  }
  const bool is_subtitle = type == VEXA_MEDIA_PLAYER_TRACK_SUBTITLE;
  if (is_subtitle && track->isExternal()) {
    chooseExternal(index);
    reportTracks(type);
    return true;
  }
  const int previous = tracks_.current(type);
  tracks_.setCurrent(type, index);
  if (previous != index && !playbin_->selectStreams(tracks_.streamIds())) {
    tracks_.setCurrent(type, previous);
    return false;
  }
  if (is_subtitle) {
    if (previous != index) {
      host_.screen->subtitles().clearInBand();
    }
    leaveExternal();
    tracks_.noteSubtitleChosen();
  }
  setKindHidden(type, false);
  reportTracks(type);
  return true;
}

bool Load::unselectTrack(VexaMediaPlayerTrackType_e type, int index) {
  const std::vector<Track>* list = tracks_.list().ofType(type);
  if (!isActive() || list == nullptr || list->empty()) {
    return false;
  }
  if (index != -1 && tracks_.list().find(type, index) == nullptr) {
    return false;
  }
  if (index != -1 && !tracks_.isSelected(type, index)) {
    return true;
  }
  if (type == VEXA_MEDIA_PLAYER_TRACK_SUBTITLE) {
    leaveExternal();
  }
  setKindHidden(type, true);
  reportTracks(type);
  return true;
}

void Load::setKindHidden(VexaMediaPlayerTrackType_e type, bool hidden) {
  tracks_.setHidden(type, hidden);
  switch (type) {
    case VEXA_MEDIA_PLAYER_TRACK_VIDEO:
      host_.screen->setHidden(hidden);
      if (host_.screen->needsFrameToUpdate()) {
        refreshFrame();
      }
      break;
    case VEXA_MEDIA_PLAYER_TRACK_AUDIO:
      playbin_->setMute(hidden);
      break;
    default:
      applySubtitles();
      break;
  }
}

// --- Cues ---

void Load::announceCueTracks() {
  const bool drawn = host_.settings->subtitles_enabled.value_or(false);
  for (Report& report : cues_.announce(tracks_, drawn)) {
    emit(std::move(report));
  }
}

void Load::onCue(const std::string& stream_id, const Cue& cue) {
  std::optional<Report> report = cues_.add(tracks_, stream_id, cue);
  if (report) {
    emit(std::move(*report));
  }
}

// --- Subtitles that are drawn ---

void Load::applySubtitles() {
  if (host_.screen->subtitles().show(tracks_.drawnSubtitles(host_.settings->subtitles_enabled))) {
    refreshFrame();
  }
}

bool Load::hasSubtitle(const std::string& url) const {
  return tracks_.list().indexOf(VEXA_MEDIA_PLAYER_TRACK_SUBTITLE, url) != kNoTrack;
}

void Load::addSubtitle(Track track) {
  tracks_.addExternal(std::move(track));
  reportTracks(VEXA_MEDIA_PLAYER_TRACK_SUBTITLE);
}

bool Load::selectSubtitle(const std::string& url) {
  constexpr auto kType = VEXA_MEDIA_PLAYER_TRACK_SUBTITLE;
  const int index = tracks_.list().indexOf(kType, url);
  const Track* track = tracks_.list().find(kType, index);
  if (track == nullptr || !track->isExternal()) {
    return false;
  }
  chooseExternal(index);
  reportTracks(kType);
  return true;
}

void Load::chooseExternal(int index) {
  leaveExternal();
  tracks_.setExternal(index);
  tracks_.noteSubtitleChosen();
  const Track* track = tracks_.list().find(VEXA_MEDIA_PLAYER_TRACK_SUBTITLE, index);
  const auto take_cues = [post = host_.post, weak = weak_from_this(),
                          index](ExternalSubtitle::Cues cues) {
    post(weak, [index, cues = std::move(cues)](Load& load) {
      if (load.tracks_.external() == index) {
        load.host_.screen->subtitles().setExternal(cues);
        load.refreshFrame();
      }
    });
  };
  external_ =
      std::make_unique<ExternalSubtitle>(mediaUri(track->id), host_.settings->http, take_cues);
  applySubtitles();
}

void Load::leaveExternal() {
  tracks_.setExternal(kNoTrack);
  external_.reset();
  host_.screen->subtitles().setExternal(nullptr);
}

}  // namespace vexa_gst
