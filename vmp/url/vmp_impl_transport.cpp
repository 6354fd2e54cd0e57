#include "display_source/display_source_msg.h"
#include "vmp/url/vmp_impl.h"

namespace vexa {

int VmpImpl::play() {
  MLOG_INFO("vmp play Enter");
  VexaDisplaySourceMsg* const arbiter = VexaDisplaySourceMsg::getInstance();
  if (arbiter != nullptr) {
    arbiter->playerhasload(this);
  }
  takeDisplay();
  return resultOf(vexa_media_player_start(engine_.load()));
}

int VmpImpl::pause() {
  MLOG_INFO("vmp pause Enter");
  return resultOf(vexa_media_player_pause(engine_.load()));
}

int VmpImpl::stop(bool /*reserved*/) {
  MLOG_INFO("vmp stop Enter");
  loop_count_ = 1;
  const int result = vexa_media_player_stop(engine_.load());
  releaseDisplay();  // whatever the engine returned
  return resultOf(result);
}

int VmpImpl::seek(double seconds) {
  MLOG_INFO("seconds: %f", seconds);
  double target = seconds;
  const double duration = duration_.load();
  if (duration > 0.0 && duration < seconds) {
    double position = 0.0;  // where a failed read sends the seek
    getCurrentPosition(&position);
    MLOG_INFO("seek time(%f) is greater than duration(%f), adjust to current position %f", seconds,
              duration, position);
    target = position;
  }

  // As requested, even when the engine is sent elsewhere: that is what the position reads as.
  const uint32_t call = seek_.beginCall(seconds);
  const bool accepted = vexa_media_player_seek(engine_.load(), target * 1000.0) == 0;
  if (seek_.finishCall(call, seconds, accepted)) {
    const std::optional<double> end = accepted ? std::optional<double>(seconds) : std::nullopt;
    notifySeekDone({call, end, false}, {__FILE__, "vexa_media_player_seekDoneCb", __LINE__});
  }
  return accepted ? kOk : kFailed;
}

int VmpImpl::setPlayRate(int rate) {
  const double factor = rate / 1000.0;
  MLOG_INFO("rate:%f", factor);
  if (rate == play_rate_) {
    return kOk;
  }
  play_rate_ = rate;  // before the call: a refused rate is not tried again
  return resultOf(vexa_media_player_set_play_rate(engine_.load(), factor));
}

int VmpImpl::setVolume(int volume) {
  MLOG_INFO("volume:%d", volume);
  return resultOf(vexa_media_player_set_volume(engine_.load(), volume));
}

// Called many times a second, so that it leaves no trace.
int VmpImpl::getCurrentPosition(double* seconds) {
  if (seconds == nullptr) {
    return kFailed;
  }
  if (seek_.isPending()) {
    if (const std::optional<double> target = seek_.target()) {
      *seconds = *target;
      return kOk;
    }
  }
  const VexaMediaPlayerHandle engine = engine_.load();
  if (engine == nullptr) {
    return kFailed;
  }
  double position = 0.0;
  if (vexa_media_player_get_position(engine, &position) != 0) {
    return kFailed;
  }
  if (*seconds != position) {
    *seconds = position;
  }
  return kOk;
}

int VmpImpl::getDuration(double* seconds) {
  if (seconds == nullptr) {
    return kFailed;
  }
  if (vexa_media_player_get_duration(engine_.load(), seconds) != 0) {
    MLOG_INFO("failed !!!");
    return kFailed;
  }
  MLOG_INFO("duration:%f", *seconds);
  return kOk;
}

int VmpImpl::getVideoSize(unsigned int* width, unsigned int* height) {
  const VideoGeometry::Values video = geometry_.values();
  if (width == nullptr || height == nullptr || video.width == kUnknownSize ||
      video.height == kUnknownSize) {
    return kFailed;
  }
  *width = video.width;
  *height = video.height;
  return kOk;
}

}  // namespace vexa
