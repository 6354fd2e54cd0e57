#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>

#include "platform/sim/sim_guarded_buffer.h"
#include "platform/sim/sim_mse.h"
#include "platform/sim/sim_mse_player.h"

namespace sim {
namespace {

constexpr struct {
  int codec;
  VexaMseFrameType_e type;
} kCodecs[] = {
    {VEXA_MSE_CODEC_MPEG_VIDEO, VEXA_MSE_FRAME_VIDEO},
    {VEXA_MSE_CODEC_MPEG_AUDIO, VEXA_MSE_FRAME_AUDIO},
    {VEXA_MSE_CODEC_AAC, VEXA_MSE_FRAME_AUDIO},
    {VEXA_MSE_CODEC_VP9, VEXA_MSE_FRAME_VIDEO},
    {VEXA_MSE_CODEC_H264, VEXA_MSE_FRAME_VIDEO},
    {VEXA_MSE_CODEC_HEVC, VEXA_MSE_FRAME_VIDEO},
    {VEXA_MSE_CODEC_AC3, VEXA_MSE_FRAME_AUDIO},
    {VEXA_MSE_CODEC_OPUS, VEXA_MSE_FRAME_AUDIO},
};

// In real time of its own kind only; otherwise a test may describe any stream by any codec.
bool isPlayed(int codec, VexaMseFrameType_e type) {
  return std::any_of(std::begin(kCodecs), std::end(kCodecs), [=](const auto& row) {
    return row.codec == codec && (row.type == type || !isRealTime());
  });
}

class MseCall : public MediaCall<MsePlayer> {
 public:
  template <typename Arguments>
  MseCall(const char* function, VexaMsePlayerHandle handle, const Arguments& arguments)
      : MediaCall(msePlayerRegistry(), "vexa_mse_player_", function, handle, arguments) {}

  bool grantedAutomatic() { return granted() && isAutomatic(); }
};

// A call that needs a registered record, as all but creation, registration and end do.
class PlayingCall : public MseCall {
 public:
  template <typename Arguments>
  PlayingCall(const char* function, VexaMsePlayerHandle handle, const Arguments& arguments)
      : MseCall(function, handle, arguments) {
    requireRecord();
  }
};

// A call without arguments that brings a player that runs by itself to `effect`.
int transportCall(const char* function, VexaMsePlayerHandle player, void (MsePlayer::*effect)()) {
  PlayingCall call(function, player, &nothing);
  if (call.grantedAutomatic()) {
    (call.object()->*effect)();
  }
  return call.result();
}

int paramCall(const char* function, VexaMsePlayerHandle player, VexaMseFrameType_e type, int codec,
              int a, int b) {
  PlayingCall call(function, player, [=] { return text("%d, %d, %d", codec, a, b); });
  call.accept(isPlayed(codec, type));
  if (call.grantedAutomatic()) {
    call.object()->describe(type);
  }
  return call.result();
}

// Delivers a callback unless its place in the record is null, and notes `line` before it.
template <typename Member, typename... Arguments>
void send(VexaMsePlayerHandle handle, On on, const std::string& line, Member member,
          Arguments... arguments) {
  MsePlayer* const player = msePlayerRegistry().find(handle);
  if (player == nullptr || !player->registered || player->callbacks.*member == nullptr) {
    return;
  }
  const auto delivery = [=] {
    if (recording()) {
      note(player->name() + " <- " + line);
    }
    (player->callbacks.*member)(player->callbacks.context, arguments...);
  };
  if (on == On::kCaller) {
    player->dispatcher->deliver(delivery);
  } else {
    player->dispatcher->post(delivery);
  }
}

bool isZero(const uint8_t* bytes, std::size_t size) {
  return std::all_of(bytes, bytes + size, [](uint8_t byte) { return byte == 0; });
}

}  // namespace

void resetMse() { msePlayerRegistry().clear(); }

std::vector<VexaMsePlayerHandle> msePlayers() {
  const std::vector<MsePlayer*> living = msePlayerRegistry().living();
  return {living.begin(), living.end()};
}

VexaMsePlayerCallbacks mseCallbacks(VexaMsePlayerHandle handle) {
  const MsePlayer* const player = msePlayerRegistry().find(handle);
  return player != nullptr && player->registered ? player->callbacks : VexaMsePlayerCallbacks{};
}

bool drainMse(VexaMsePlayerHandle handle, std::chrono::milliseconds deadline) {
  MsePlayer* const player = msePlayerRegistry().find(handle);
  return player == nullptr || player->dispatcher->drain(deadline);
}

void deliverMseState(VexaMsePlayerHandle player, int state, On on) {
  send(player, on, text("state(%d)", state), &VexaMsePlayerCallbacks::state_changed,
       static_cast<VexaMsePlayerState_e>(state));
}

void deliverMseError(VexaMsePlayerHandle player, int error, int sub_error, On on) {
  send(player, on, text("error(%d, %d)", error, sub_error), &VexaMsePlayerCallbacks::error,
       static_cast<VexaMediaError_e>(error), static_cast<VexaMediaSubError_e>(sub_error));
}

void deliverMseFirstFrame(VexaMsePlayerHandle player, On on) {
  send(player, on, "first_frame_rendered()", &VexaMsePlayerCallbacks::first_frame_rendered);
}

void deliverMseBufferState(VexaMsePlayerHandle player, int state, On on) {
  send(player, on, text("buffer_state(%d)", state), &VexaMsePlayerCallbacks::buffer_state,
       static_cast<VexaMsePlayerBufferState_e>(state));
}

void deliverMseEndOfStream(VexaMsePlayerHandle player, On on) {
  send(player, on, "end_of_stream()", &VexaMsePlayerCallbacks::end_of_stream);
}

}  // namespace sim

using sim::MseCall;
using sim::MsePlayer;
using sim::PlayingCall;
using sim::text;

extern "C" {

int vexa_mse_player_create(VexaMsePlayerHandle* player) {
  if (player == nullptr) {
    sim::violate("mse create: null out-parameter");
    return sim::kRefused;
  }
  auto* const created = sim::takeFailure(__func__) ? nullptr : sim::msePlayerRegistry().add();
  sim::takeDelay(__func__);
  if (created == nullptr) {
    memset(player, sim::kPoison, sizeof(*player));
    sim::note("mse create() failed");
    return sim::kRefused;
  }
  *player = created;
  sim::note("create() -> " + created->name());
  return sim::kDone;
}

int vexa_mse_player_destroy(VexaMsePlayerHandle player) {
  MseCall call(__func__, player, &sim::nothing);
  if (call.granted()) {
    sim::msePlayerRegistry().remove(call.object());
    call.object()->dispatcher->end();
  }
  return call.result();
}

int vexa_mse_player_register_callback(VexaMsePlayerHandle player,
                                      const VexaMsePlayerCallbacks* callbacks) {
  MseCall call(__func__, player, &sim::nothing);
  call.require(callbacks != nullptr && callbacks->context != nullptr, "no record or no context");
  call.require(call.object() == nullptr || !call.object()->registered, "registered twice");
  if (call.granted()) {
    call.object()->callbacks = *callbacks;
    call.object()->registered = true;
  }
  return call.result();
}

int vexa_mse_player_start(VexaMsePlayerHandle player) {
  return sim::transportCall(__func__, player, &MsePlayer::start);
}

int vexa_mse_player_pause(VexaMsePlayerHandle player) {
  return sim::transportCall(__func__, player, &MsePlayer::pause);
}

int vexa_mse_player_stop(VexaMsePlayerHandle player) {
  return sim::transportCall(__func__, player, &MsePlayer::stop);
}

int vexa_mse_player_seek(VexaMsePlayerHandle player, uint64_t milliseconds) {
  PlayingCall call(__func__, player, [=] { return std::to_string(milliseconds); });
  if (call.grantedAutomatic()) {
    call.object()->seek(static_cast<double>(milliseconds) / 1000.0);
  }
  return call.result();
}

int vexa_mse_player_set_volume(VexaMsePlayerHandle player, int volume) {
  PlayingCall call(__func__, player, [=] { return std::to_string(volume); });
  call.require(volume >= 0 && volume <= 100, "volume outside 0..100");
  return call.answer();
}

int vexa_mse_player_get_position(VexaMsePlayerHandle player, double* seconds) {
  PlayingCall call(__func__, player, &sim::nothing);
  call.require(seconds != nullptr, "null out-parameter");
  const std::optional<double> position =
      call.object() != nullptr && sim::isRealTime()
          ? call.object()->position()
          : std::optional<double>(sim::values().position.load(std::memory_order_relaxed));
  call.accept(position && !std::isnan(*position));
  if (call.granted()) {
    *seconds = *position;
  }
  return call.result();
}

int vexa_mse_player_set_audio_param(VexaMsePlayerHandle player, int codec, int freq, int channels) {
  return sim::paramCall(__func__, player, VEXA_MSE_FRAME_AUDIO, codec, freq, channels);
}

int vexa_mse_player_set_video_param(VexaMsePlayerHandle player, int codec, int width, int height) {
  return sim::paramCall(__func__, player, VEXA_MSE_FRAME_VIDEO, codec, width, height);
}

int vexa_mse_player_append_frame(VexaMsePlayerHandle player, const VexaMseFrame* frame) {
  const VexaMseFrame f = frame != nullptr ? *frame : VexaMseFrame{};
  PlayingCall call(__func__, player, [&f] {
    return text("%d, %u bytes %08x, %llu", f.type, f.size, sim::checksum(f.data, f.size),
                static_cast<unsigned long long>(f.timestamp));
  });
  call.require(frame != nullptr, "null record");
  call.require(f.type == VEXA_MSE_FRAME_VIDEO || f.type == VEXA_MSE_FRAME_AUDIO, "unknown kind");
  call.require(f.reserved12 == 0 && sim::isZero(f.reserved24, sizeof(f.reserved24)),
               "reserved bytes are not 0");
  call.require(f.data != nullptr || f.size == 0, "null data with a size");
  if (call.object() != nullptr && sim::isRealTime()) {
    call.accept(call.object()->hasRoom(f));
  }
  if (call.grantedAutomatic()) {
    call.object()->append(f);
  }
  return call.result();
}

int vexa_mse_player_set_end_of_stream(VexaMsePlayerHandle player) {
  return sim::transportCall(__func__, player, &MsePlayer::markEnd);
}

int vexa_mse_player_set_video_rect(VexaMsePlayerHandle player, const VexaRect* rect) {
  const VexaRect r = rect != nullptr ? *rect : VexaRect{};
  PlayingCall call(__func__, player, [&r] { return text("%d,%d %dx%d", r.x, r.y, r.w, r.h); });
  call.require(rect != nullptr, "null rectangle");
  return call.answer();
}

}  // extern "C"
