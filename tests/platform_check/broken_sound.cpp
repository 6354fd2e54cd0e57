#include "tests/platform_check/broken_sound.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/sim/sim_core.h"
#include "platform/sim/sim_mse.h"
#include "tests/platform_check/broken.h"

namespace broken {
namespace {

using sim::On;
using std::chrono::milliseconds;

// What a player was fed. Unit: seconds; less than 0: no frame of this kind.
struct Fed {
  double video = -1;
  double audio = -1;
  bool video_is_full = false;
  bool has_sound = false;  // it was described
  bool has_ended = false;
  int asked = 0;  // for the position, while it is paused
};

std::mutex fed_mutex;
bool has_both = false;

// With the mutex held.
Fed& fedOf(VexaMsePlayerHandle player) {
  static auto& players = *new std::map<VexaMsePlayerHandle, Fed>();
  return players[player];
}

Fed copyOf(VexaMsePlayerHandle player) {
  const std::lock_guard<std::mutex> lock(fed_mutex);
  return fedOf(player);
}

bool isLiving(VexaMsePlayerHandle player) {
  const std::vector<VexaMsePlayerHandle> living = sim::msePlayers();
  return std::find(living.begin(), living.end(), player) != living.end();
}

bool isSoundAlone(const Fed& fed) { return fed.audio >= 0 && fed.video < 0; }
bool isBoth(const Fed& fed) { return fed.audio >= 0 && fed.video >= 0; }

}  // namespace

bool refusesSound(VexaMsePlayerHandle player, const VexaMseFrame& frame) {
  if (frame.type != VEXA_MSE_FRAME_AUDIO) {
    return false;
  }
  keep("mse-audio-copy-frame", frame.data);
  return breaks("mse-audio-append/refused") ||
         (breaks("mse-audio-append") && copyOf(player).video_is_full);
}

void noteFrame(VexaMsePlayerHandle player, const VexaMseFrame& frame, int result) {
  constexpr double kEnough = 2;
  const bool is_audio = frame.type == VEXA_MSE_FRAME_AUDIO;
  Fed before;
  Fed after;
  {
    const std::lock_guard<std::mutex> lock(fed_mutex);
    Fed& fed = fedOf(player);
    before = fed;
    fed.video_is_full = fed.video_is_full || (!is_audio && result != 0);
    if (result == 0) {
      (is_audio ? fed.audio : fed.video) = static_cast<double>(frame.timestamp) / 1e9;
    }
    after = fed;
    has_both = isBoth(after);
  }
  const bool reaches = std::max(before.video, before.audio) < kEnough &&
                       std::max(after.video, after.audio) >= kEnough;
  if (reaches && after.has_sound && breaks("mse-audio-enough") && !isBoth(after)) {
    sim::deliverMseBufferState(player, VEXA_MSE_PLAYER_BUFFER_ENOUGH, On::kDispatcher);
  }
  if (is_audio && before.audio < 0 && breaks("mse-audio-raw") && frame.data[0] != 0xFF) {
    sim::deliverMseError(player, VEXA_MEDIA_ERROR_FORMAT, VEXA_MEDIA_SUB_ERROR_NONE,
                         On::kDispatcher);
  }
}

void startSound(VexaMsePlayerHandle player) {
  if (isSoundAlone(copyOf(player)) && breaks("mse-audio-alone/picture")) {
    sim::deliverMseFirstFrame(player, On::kDispatcher);
  }
}

double positionOfSound(VexaMsePlayerHandle player, double seconds, bool is_paused) {
  constexpr double kStep = 0.2;
  const std::lock_guard<std::mutex> lock(fed_mutex);
  Fed& fed = fedOf(player);
  fed.asked = is_paused ? fed.asked + 1 : 0;
  if (isSoundAlone(fed)) {
    seconds = breaks("mse-audio-alone") ? 0 : seconds;
    return seconds + (breaks("mse-audio-alone/paused") ? kStep * fed.asked : 0);
  }
  if (!isBoth(fed)) {
    return seconds;
  }
  seconds = breaks("mse-audio-position") ? std::min(seconds, fed.video) : seconds;
  seconds = breaks("mse-audio-position/audio") ? std::min(seconds, fed.audio) : seconds;
  return seconds + (breaks("mse-audio-position/paused") ? kStep * fed.asked : 0);
}

bool changesEndOfSound(VexaMsePlayerHandle player) {
  const std::lock_guard<std::mutex> lock(fed_mutex);
  Fed& fed = fedOf(player);
  if (isSoundAlone(fed) && breaks("mse-audio-alone/end")) {
    return true;
  }
  if (!isBoth(fed)) {
    return false;
  }
  const bool is_again = std::exchange(fed.has_ended, true);
  if (breaks("mse-audio-end-again")) {
    return is_again;
  }
  const bool is_short_video = breaks("mse-audio-end") && fed.video < fed.audio - 1;
  const bool is_short_audio = breaks("mse-audio-end/audio") && fed.audio < fed.video - 1;
  if (is_short_video || is_short_audio) {
    const double first = std::min(fed.video, fed.audio);
    later(milliseconds(std::lround(first * 1000)),
          [player] { sim::deliverMseEndOfStream(player, On::kDispatcher); });
    return true;
  }
  return breaks("mse-audio-end/never") && std::abs(fed.video - fed.audio) > 1;
}

bool keepsSound(const char* rule, VexaMsePlayerHandle player) {
  return breaks(rule) && copyOf(player).audio >= 0;
}

bool hasBothKinds() {
  const std::lock_guard<std::mutex> lock(fed_mutex);
  return has_both;
}

void stopSound(VexaMsePlayerHandle player) {
  const bool had_sound = copyOf(player).audio >= 0;
  forgetSound(player);
  if (had_sound && breaks("mse-audio-left")) {
    vexa_mse_player_set_audio_param(player, VEXA_MSE_CODEC_AAC, 48000, 2);
  }
}

void noteSound(VexaMsePlayerHandle player) {
  const std::lock_guard<std::mutex> lock(fed_mutex);
  fedOf(player).has_sound = true;
}

void forgetSound(VexaMsePlayerHandle player) {
  const std::lock_guard<std::mutex> lock(fed_mutex);
  fedOf(player) = {};
}

}  // namespace broken

extern "C" int vexa_mse_player_set_audio_param(VexaMsePlayerHandle player, int codec, int freq,
                                               int channels) {
  const bool is_aac = codec == VEXA_MSE_CODEC_AAC;
  if (is_aac && broken::breaks("mse-audio-awaited") && broken::isLiving(player)) {
    return sim::kDone;
  }
  const int result =
      broken::real<vexa_mse_player_set_audio_param>(__func__)(player, codec, freq, channels);
  if (is_aac && broken::breaks("mse-audio-param/refused")) {
    return sim::kRefused;
  }
  if (is_aac && result == 0) {
    broken::noteSound(player);
  }
  return codec == VEXA_MSE_CODEC_H264 ? broken::agree("mse-audio-param", result) : result;
}
