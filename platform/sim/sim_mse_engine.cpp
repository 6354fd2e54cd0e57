#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "platform/sim/sim_mse.h"
#include "platform/sim/sim_objects.h"

namespace sim {
namespace {

constexpr int kCodecs[] = {1, 16, 17, 18, 27, 33, 50, 51};

struct MsePlayer {
  explicit MsePlayer(int number_in) : number(number_in) {}
  ~MsePlayer() { line->end(); }

  std::string name() const { return "m" + std::to_string(number); }

  const int number;
  const std::shared_ptr<Player> line = std::make_shared<Player>(0);  // of its callbacks
  VexaMsePlayerCallbacks callbacks = {};
  std::atomic<bool> registered{false};
  std::atomic<bool> busy{false};         // a call from outside a callback is in progress
  std::atomic<bool> first_frame{false};  // self-running: it was reported

  // Real time.
  Clock clock;
  std::atomic<bool> fed{false};
  std::atomic<bool> ending{false};          // the end was marked and is not reported yet
  std::atomic<uint64_t> last_timestamp{0};  // Unit: nanoseconds.
};

// Never destroyed: dispatchers may outlive the end of `main`.
Registry<MsePlayer>& registry() {
  static auto& instance = *new Registry<MsePlayer>();
  return instance;
}

// Whether the player's end waits for the callback that this thread is in, which may still call.
bool isEnding(VexaMsePlayerHandle handle) {
  return registry().knows(handle) &&
         static_cast<const MsePlayer*>(handle)->line.get() == insideCallbackOf();
}

class MseCall : public ObjectCall<MsePlayer> {
 public:
  template <typename Arguments>
  MseCall(const char* function, VexaMsePlayerHandle handle, const Arguments& arguments)
      : ObjectCall(registry(), "vexa_mse_player_", function, handle, arguments) {
    require(object() != nullptr || handle == nullptr || isEnding(handle),
            "stale or unknown handle");
    if (object() != nullptr && insideCallbackOf() != object()->line.get()) {
      busy_ = !object()->busy.exchange(true, std::memory_order_relaxed);
      require(busy_, "overlaps another call for the same player");
    }
  }
  ~MseCall() {
    if (busy_) {
      object()->busy.store(false, std::memory_order_relaxed);
    }
  }

  bool grantedAutomatic() { return granted() && isAutomatic(); }

 private:
  bool busy_ = false;
};

// A call that needs a registered record, as all but creation, registration and end do.
class PlayingCall : public MseCall {
 public:
  template <typename Arguments>
  PlayingCall(const char* function, VexaMsePlayerHandle handle, const Arguments& arguments)
      : MseCall(function, handle, arguments) {
    require(object() == nullptr || object()->registered.load(std::memory_order_relaxed),
            "before register_callback");
  }
};

// Real time: the end comes when the clock has reached the last frame.
void awaitEnd(MsePlayer* player) {
  if (!player->ending) {
    return player->line->setTimer(std::nullopt, nullptr);
  }
  const double end = static_cast<double>(player->last_timestamp) / 1e9;
  player->line->setTimer(player->clock.when(end), [player] {
    if (player->ending.exchange(false)) {
      deliverMseEndOfStream(player, On::kDispatcher);
    }
  });
}

// `on`: playback runs.
void runClock(MsePlayer* player, bool on) {
  player->clock.run(on);
  awaitEnd(player);
}

int paramCall(const char* function, VexaMsePlayerHandle player, int codec, int a, int b) {
  PlayingCall call(function, player, [=] { return text("%d, %d, %d", codec, a, b); });
  call.accept(std::find(std::begin(kCodecs), std::end(kCodecs), codec) != std::end(kCodecs));
  return call.answer();
}

// Delivers a callback unless its place in the record is null, and notes `line` before it.
template <typename Member, typename... Arguments>
void send(VexaMsePlayerHandle handle, On on, const std::string& line, Member member,
          Arguments... arguments) {
  MsePlayer* const player = registry().find(handle);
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
    player->line->deliver(delivery);
  } else {
    player->line->post(delivery);
  }
}

bool isZero(const uint8_t* bytes, std::size_t size) {
  return std::all_of(bytes, bytes + size, [](uint8_t byte) { return byte == 0; });
}

}  // namespace

uint32_t checksum(const void* bytes, std::size_t size) {
  uint32_t sum = 2166136261U;
  for (std::size_t i = 0; bytes != nullptr && i < size; ++i) {
    sum = (sum ^ static_cast<const unsigned char*>(bytes)[i]) * 16777619U;
  }
  return sum;
}

void resetMse() { registry().clear(); }

std::vector<VexaMsePlayerHandle> msePlayers() {
  const std::vector<MsePlayer*> living = registry().living();
  return {living.begin(), living.end()};
}

VexaMsePlayerCallbacks mseCallbacks(VexaMsePlayerHandle handle) {
  const MsePlayer* const player = registry().find(handle);
  return player != nullptr && player->registered ? player->callbacks : VexaMsePlayerCallbacks{};
}

bool drainMse(VexaMsePlayerHandle handle, std::chrono::milliseconds deadline) {
  MsePlayer* const player = registry().find(handle);
  return player == nullptr || player->line->drain(deadline);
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
using sim::On;
using sim::PlayingCall;
using sim::text;

extern "C" {

int vexa_mse_player_create(VexaMsePlayerHandle* player) {
  if (player == nullptr) {
    sim::violate("mse create: null out-parameter");
    return sim::kRefused;
  }
  auto* const created = sim::takeFailure(__func__) ? nullptr : sim::registry().add();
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
    sim::registry().remove(call.object());
    call.object()->line->end();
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
  PlayingCall call(__func__, player, &sim::nothing);
  if (call.grantedAutomatic()) {
    sim::runClock(call.object(), true);
    sim::deliverMseState(player, VEXA_MSE_PLAYER_STATE_PLAYING, On::kDispatcher);
    if (!call.object()->first_frame.exchange(true)) {
      sim::deliverMseFirstFrame(player, On::kDispatcher);
    }
  }
  return call.result();
}

int vexa_mse_player_pause(VexaMsePlayerHandle player) {
  PlayingCall call(__func__, player, &sim::nothing);
  if (call.grantedAutomatic()) {
    sim::runClock(call.object(), false);
    sim::deliverMseState(player, VEXA_MSE_PLAYER_STATE_PAUSED, On::kDispatcher);
  }
  return call.result();
}

int vexa_mse_player_stop(VexaMsePlayerHandle player) {
  PlayingCall call(__func__, player, &sim::nothing);
  if (call.grantedAutomatic()) {
    call.object()->fed = false;
    call.object()->ending = false;
    call.object()->last_timestamp = 0;
    call.object()->clock.set(0);
    sim::runClock(call.object(), false);
    sim::deliverMseState(player, VEXA_MSE_PLAYER_STATE_STOPPED, On::kDispatcher);
  }
  return call.result();
}

int vexa_mse_player_seek(VexaMsePlayerHandle player, uint64_t milliseconds) {
  PlayingCall call(__func__, player, [=] { return std::to_string(milliseconds); });
  if (call.grantedAutomatic()) {
    const double seconds = static_cast<double>(milliseconds) / 1000.0;
    call.object()->clock.set(seconds);
    call.object()->ending = false;
    call.object()->last_timestamp = milliseconds * 1000000;
    sim::awaitEnd(call.object());
    if (!sim::inRealTime()) {
      sim::setPosition(seconds);
    }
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
  const auto* const object = call.object();
  const bool own = object != nullptr && sim::inRealTime();
  const double position =
      own ? object->clock.position() : sim::values().position.load(std::memory_order_relaxed);
  call.accept(own ? object->fed.load() : !std::isnan(position));
  if (call.granted()) {
    *seconds = position;
  }
  return call.result();
}

int vexa_mse_player_set_audio_param(VexaMsePlayerHandle player, int codec, int freq, int channels) {
  return sim::paramCall(__func__, player, codec, freq, channels);
}

int vexa_mse_player_set_video_param(VexaMsePlayerHandle player, int codec, int width, int height) {
  return sim::paramCall(__func__, player, codec, width, height);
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
  if (call.granted()) {
    auto* const object = call.object();
    object->fed = true;
    object->last_timestamp = std::max<uint64_t>(object->last_timestamp, f.timestamp);
  }
  return call.result();
}

int vexa_mse_player_set_end_of_stream(VexaMsePlayerHandle player) {
  PlayingCall call(__func__, player, &sim::nothing);
  if (call.grantedAutomatic() && sim::inRealTime()) {
    call.object()->ending = true;
    sim::awaitEnd(call.object());
  } else if (call.outcome() == sim::kDone && sim::isAutomatic()) {
    sim::deliverMseEndOfStream(player, On::kDispatcher);
  }
  return call.result();
}

int vexa_mse_player_set_video_rect(VexaMsePlayerHandle player, const VexaRect* rect) {
  const VexaRect r = rect != nullptr ? *rect : VexaRect{};
  PlayingCall call(__func__, player, [&r] { return text("%d,%d %dx%d", r.x, r.y, r.w, r.h); });
  call.require(rect != nullptr, "null rectangle");
  return call.answer();
}

}  // extern "C"
