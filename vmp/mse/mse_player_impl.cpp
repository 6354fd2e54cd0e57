#include "vmp/mse/mse_player_impl.h"

#include "log/browser_log.h"
#include "vmp/numeric.h"

namespace vexa {

VmpMseImpl::VmpMseImpl(int /*id*/)
    : player_id_(static_cast<int>(reinterpret_cast<intptr_t>(this))) {
  BLOG_SCOPE(this, "enter.", " construct");
  VexaMsePlayerHandle engine = nullptr;
  if (vexa_mse_player_create(&engine) != 0) {
    BLOG_FAILURE(this, "create vmp mse player error!");
    return;
  }
  engine_.store(engine);
  const VexaMsePlayerCallbacks callbacks = {
      this,
      &VexaMediaPlayerState_eChangeCb,
      nullptr,  // errors are not reported
      &VmpFirstFrameRenderedCb,
      &VmpMseBufferStateCb,
      &VmpMseEndOfStreamCb,
  };
  vexa_mse_player_register_callback(engine, &callbacks);
  BLOG_INFO(this, "construct success, vmp id:", engine);
}

VmpMseImpl::~VmpMseImpl() {
  BLOG_SCOPE(this, "enter.", " destruct");
  destroy(false);
}

void VmpMseImpl::setPlayerListener(IMediaPlayerListener* listener) {
  BLOG_SCOPE(this, "enter.");
  listener_.store(listener);
  // Nothing is loaded from anywhere: a pushed player is ready as soon as it has a listener.
  if (listenerOrNote() != nullptr) {
    listener->onLoaded(player_id_);
  }
}

int VmpMseImpl::open() {
  BLOG_SCOPE(this, "enter.");
  return kOk;
}

int VmpMseImpl::seek(double seconds) {
  BLOG_SCOPE(this, "enter.", " seconds:", seconds);
  // Whole seconds first, milliseconds second: a fraction never reaches the engine.
  const uint64_t milliseconds = toUint64(seconds) * 1000;
  if (vexa_mse_player_seek(engine_.load(), milliseconds) != 0) {
    BLOG_FAILURE(this, "call vexa_mse_player_seek fail.");
    return kFailed;
  }
  if (IMediaPlayerListener* const listener = listenerOrNote()) {
    listener->onSeekComplete(player_id_, seconds);
  }
  return kOk;
}

int VmpMseImpl::stop(bool /*reserved*/) {
  BLOG_SCOPE(this, "enter.");
  if (vexa_mse_player_stop(engine_.load()) != 0) {
    BLOG_FAILURE(this, "call vexa_mse_player_stop fail.");
    return kFailed;
  }
  return kOk;
}

int VmpMseImpl::destroy(bool /*reserved*/) {
  BLOG_SCOPE(this, "enter.");
  const VexaMsePlayerHandle engine = engine_.load();
  if (engine != nullptr) {
    vexa_mse_player_destroy(engine);
    engine_.store(nullptr);
  }
  return kOk;
}

// Rate 0 pauses; every other rate plays at normal speed.
int VmpMseImpl::setPlayRate(int rate) {
  BLOG_SCOPE(this, "enter.", " rate:", rate / 1000.0);
  if (rate == play_rate_) {
    return kOk;
  }
  play_rate_ = rate;  // before the call: a refused rate is not tried again
  const VexaMsePlayerHandle engine = engine_.load();
  if ((rate == 0 ? vexa_mse_player_pause(engine) : vexa_mse_player_start(engine)) != 0) {
    BLOG_FAILURE(
        this, rate == 0 ? "call vexa_mse_player_pause fail." : "call vexa_mse_player_start fail.");
    return kFailed;
  }
  return kOk;
}

int VmpMseImpl::setAudioVolume(int volume) {
  BLOG_SCOPE(this, "enter.");
  BLOG_INFO(this, "volume:", volume);
  if (vexa_mse_player_set_volume(engine_.load(), volume) != 0) {
    BLOG_FAILURE(this, "call vexa_mse_player_set_volume fail.");
    return kFailed;
  }
  return kOk;
}

int VmpMseImpl::getCurrentPosition(double* seconds) {
  BLOG_SCOPE(this, "enter.");
  const VexaMsePlayerHandle engine = engine_.load();
  if (seconds == nullptr || engine == nullptr) {
    return kFailed;
  }
  double position = 0.0;
  if (vexa_mse_player_get_position(engine, &position) != 0) {
    BLOG_FAILURE(this, "call vexa_mse_player_get_position fail.");
    return kFailed;
  }
  if (*seconds != position) {
    *seconds = position;
  }
  return kOk;
}

int VmpMseImpl::setParam(const ParamType& type, const void* /*data*/, unsigned int /*size*/) {
  BLOG_SCOPE(this, "enter.");
  BLOG_INFO(this, "[it's not really set] type:", type);
  return kOk;
}

int VmpMseImpl::getParam(const ParamType& type, void* /*data*/, unsigned int* /*size*/) {
  BLOG_SCOPE(this, "enter.");
  BLOG_INFO(this, "[it's not really get] type:", type);
  return kFailed;
}

IMediaPlayerListener* VmpMseImpl::listenerOrNote(CallSite site) {
  IMediaPlayerListener* const listener = listener_.load();
  if (listener == nullptr) {
    BLOG_INFO_AT(site, this, "NULL point");
  }
  return listener;
}

}  // namespace vexa
