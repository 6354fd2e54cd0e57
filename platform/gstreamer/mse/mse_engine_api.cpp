// The MSE engine's functions: each finds the player of the handle and calls it.
#include <new>

#include "platform/gstreamer/base/registry.h"
#include "platform/gstreamer/mse/mse_player.h"
#include "vexa_mse_engine.h"

namespace {

using vexa_gst::MsePlayer;

constexpr int kOk = 0;
constexpr int kFailed = -1;

// Never destroyed: players may outlive the end of `main`.
vexa_gst::Registry<MsePlayer>& players() {
  static auto& all = *new vexa_gst::Registry<MsePlayer>;
  return all;
}

template <typename... Parameters, typename... Arguments>
int call(VexaMsePlayerHandle handle, bool (MsePlayer::*operation)(Parameters...),
         Arguments&&... arguments) {
  const std::shared_ptr<MsePlayer> player = players().find(handle);
  return player != nullptr && ((*player).*operation)(arguments...) ? kOk : kFailed;
}

}  // namespace

int vexa_mse_player_create(VexaMsePlayerHandle* player) {
  if (player == nullptr) {
    return kFailed;
  }
  std::shared_ptr<MsePlayer> made = MsePlayer::create();
  if (made == nullptr) {
    return kFailed;
  }
  *player = players().add(std::move(made));
  return kOk;
}

int vexa_mse_player_destroy(VexaMsePlayerHandle player) {
  const std::shared_ptr<MsePlayer> taken = players().take(player);
  if (taken == nullptr) {
    return kFailed;
  }
  taken->shutdown();
  return kOk;
}

int vexa_mse_player_register_callback(VexaMsePlayerHandle player,
                                      const VexaMsePlayerCallbacks* callbacks) {
  if (callbacks == nullptr) {
    return kFailed;
  }
  return call(player, &MsePlayer::registerCallbacks, *callbacks);
}

int vexa_mse_player_start(VexaMsePlayerHandle player) { return call(player, &MsePlayer::start); }

int vexa_mse_player_pause(VexaMsePlayerHandle player) { return call(player, &MsePlayer::pause); }

int vexa_mse_player_stop(VexaMsePlayerHandle player) { return call(player, &MsePlayer::stop); }

int vexa_mse_player_seek(VexaMsePlayerHandle player, uint64_t milliseconds) {
  return call(player, &MsePlayer::seek, milliseconds);
}

int vexa_mse_player_set_volume(VexaMsePlayerHandle player, int volume) {
  return call(player, &MsePlayer::setVolume, volume);
}

int vexa_mse_player_get_position(VexaMsePlayerHandle player, double* seconds) {
  return seconds == nullptr ? kFailed : call(player, &MsePlayer::getPosition, seconds);
}

int vexa_mse_player_set_audio_param(VexaMsePlayerHandle player, int codec, int freq, int channels) {
  return call(player, &MsePlayer::setAudioParam, codec, freq, channels);
}

int vexa_mse_player_set_video_param(VexaMsePlayerHandle player, int codec, int width, int height) {
  return call(player, &MsePlayer::setVideoParam, codec, width, height);
}

int vexa_mse_player_append_frame(VexaMsePlayerHandle player, const VexaMseFrame* frame) {
  return frame == nullptr ? kFailed : call(player, &MsePlayer::append, *frame);
}

int vexa_mse_player_set_end_of_stream(VexaMsePlayerHandle player) {
  return call(player, &MsePlayer::setEndOfStream);
}

int vexa_mse_player_set_video_rect(VexaMsePlayerHandle player, const VexaRect* rect) {
  return rect == nullptr ? kFailed : call(player, &MsePlayer::setVideoRect, *rect);
}
