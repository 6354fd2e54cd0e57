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
  return answer(vexa_media_player_start(engine_.load()));
}

int VmpImpl::pause() {
  MLOG_INFO("vmp pause Enter");
  return answer(vexa_media_player_pause(engine_.load()));
}

int VmpImpl::stop(bool /*reserved*/) {
  MLOG_INFO("vmp stop Enter");
  loop_count_ = 1;
  const int result = vexa_media_player_stop(engine_.load());
  releaseDisplay();  // whatever the engine answered
  return answer(result);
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

  const bool was_seeking = seeking_.load();
  const uint32_t done_before = seeks_done_.load();
  seek_asked_.store(seconds);
  seek_in_call_.store(true);
  if (vexa_media_player_seek(engine_.load(), target * 1000.0) != 0) {
    seek_in_call_.store(false);
    return kFailed;
  }
  seek_target_.store(seconds);  // as asked for, even when the engine was sent elsewhere
  seeking_.store(true);
  // The engine's thread may have been faster and reported this seek's end already; nobody would
  // then clear the flag. The end of an earlier seek that was still under way does not count.
  if (seeks_done_.load() - done_before > (was_seeking ? 1U : 0U)) {
    seeking_.store(false);
  }
  seek_in_call_.store(false);
  return kOk;
}

int VmpImpl::setPlayRate(int rate) {
  const double factor = rate / 1000.0;
  MLOG_INFO("rate:%f", factor);
  if (rate == play_rate_) {
    return kOk;
  }
  play_rate_ = rate;  // before the engine answers: a refused rate is not tried again
  return answer(vexa_media_player_set_play_rate(engine_.load(), factor));
}

int VmpImpl::setVolume(int volume) {
  MLOG_INFO("volume:%d", volume);
  return answer(vexa_media_player_set_volume(engine_.load(), volume));
}

// Asked many times a second, so that it leaves no trace.
int VmpImpl::getCurrentPosition(double* seconds) {
  if (seconds == nullptr) {
    return kFailed;
  }
  if (seeking_.load()) {
    *seconds = seek_target_.load();
    return kOk;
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
  const uint64_t size = video_size_.load();
  if (width == nullptr || height == nullptr) {
    return kFailed;
  }
  if (widthOf(size) == kUnknownSize || heightOf(size) == kUnknownSize) {
    return kFailed;
  }
  *width = widthOf(size);
  *height = heightOf(size);
  return kOk;
}

}  // namespace vexa
