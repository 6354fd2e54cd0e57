// The MSE engine: frames from a file are pushed the way the browser does.
#include <sys/resource.h>

#include <cstring>
#include <future>

#include "apps/platform_check/implementations.h"
#include "apps/platform_check/mse_client.h"

namespace check {
namespace {

using Handle = VexaMsePlayerHandle;

// A player whose record the rule brings itself.
struct BarePlayer : MsePlayer {
  explicit BarePlayer(const Options& options) : MsePlayer(options, Unregistered{}) {}
  using MsePlayer::use;
};

struct HandleCall {
  const char* name;
  int (*call)(Handle);
};

constexpr HandleCall kCalls[] = {
    {"register_callback",
     [](Handle p) {
       static Reports reports;
       const VexaMsePlayerCallbacks callbacks = mseCallbacksTo(&reports);
       return vexa_mse_player_register_callback(p, &callbacks);
     }},
    {"start", vexa_mse_player_start},
    {"pause", vexa_mse_player_pause},
    {"stop", vexa_mse_player_stop},
    {"seek", [](Handle p) { return vexa_mse_player_seek(p, 1000); }},
    {"set_volume", [](Handle p) { return vexa_mse_player_set_volume(p, 50); }},
    {"get_position",
     [](Handle p) {
       double seconds = -12345.5;
       const int result = vexa_mse_player_get_position(p, &seconds);
       expect(result == 0 || seconds == -12345.5, "get_position failed and wrote all the same");
       return result;
     }},
    {"set_audio_param", [](Handle p) { return vexa_mse_player_set_audio_param(p, 17, 48000, 2); }},
    {"set_video_param",
     [](Handle p) { return vexa_mse_player_set_video_param(p, VEXA_MSE_CODEC_H264, 64, 36); }},
    {"append_frame",
     [](Handle p) {
       const unsigned char bytes[4] = {0, 0, 1, 9};
       VexaMseFrame frame = {};
       frame.type = VEXA_MSE_FRAME_VIDEO;
       frame.data = bytes;
       frame.size = sizeof(bytes);
       return vexa_mse_player_append_frame(p, &frame);
     }},
    {"set_end_of_stream", vexa_mse_player_set_end_of_stream},
    {"set_video_rect",
     [](Handle p) {
       const VexaRect rect = {0, 0, 1280, 720};
       return vexa_mse_player_set_video_rect(p, &rect);
     }},
    {"destroy", vexa_mse_player_destroy},
};

void refuseAll(Handle handle, const char* which) {
  for (const HandleCall& row : kCalls) {
    expect(row.call(handle) != 0, "%s answered 0 for %s handle", row.name, which);
  }
}

void nullHandle(const Options&) { refuseAll(nullptr, "a null"); }

void destroyedHandle(const Options&) {
  Handle player = nullptr;
  expect(vexa_mse_player_create(&player) == 0, "no player was created");
  expect(vexa_mse_player_destroy(player) == 0, "destroy failed");
  refuseAll(player, "a destroyed");
  // Memory that is free again comes back soon.
  constexpr int kOthers = 10;
  for (int i = 0; i < kOthers; ++i) {
    Handle other = nullptr;
    expect(vexa_mse_player_create(&other) == 0, "no player was created");
    expect(other != player, "a destroyed player's handle is given out again");
  }
  refuseAll(player, "a destroyed");
}

void volumeRange(const Options& options) {
  const MsePlayer player(options);
  for (const int volume : {0, 50, 100}) {
    expect(vexa_mse_player_set_volume(player.handle(), volume) == 0, "volume %d was refused",
           volume);
  }
  for (const int volume : {-1, 101, 1000000}) {
    expect(vexa_mse_player_set_volume(player.handle(), volume) != 0, "volume %d was taken", volume);
  }
}

void unknownPosition(const Options& options) {
  const MsePlayer player(options);
  double seconds = -12345.5;
  expect(vexa_mse_player_get_position(player.handle(), &seconds) != 0,
         "nothing was fed, and get_position answered 0 with %g s", seconds);
  expect(seconds == -12345.5, "get_position failed and wrote all the same");
}

void unknownCodec(const Options& options) {
  const MsePlayer player(options);
  for (const int codec : {0, -1, 9999}) {
    expect(vexa_mse_player_set_video_param(player.handle(), codec, 640, 360) != 0,
           "set_video_param took codec %d", codec);
    expect(vexa_mse_player_set_audio_param(player.handle(), codec, 48000, 2) != 0,
           "set_audio_param took codec %d", codec);
  }
}

void callbackRecord(const Options& options) {
  BarePlayer player(options);
  const VexaMsePlayerCallbacks callbacks = mseCallbacksTo(&player.reports());
  GuardedBuffer record("the callback record", &callbacks, sizeof(callbacks));
  vexa_mse_player_register_callback(player.handle(), record.as<VexaMsePlayerCallbacks>());
  record.revoke();
  player.play();
}

void videoRect(const Options& options) {
  MsePlayer player(options);
  const VexaRect value = {10, 20, 640, 360};
  GuardedBuffer rect("the rectangle", &value, sizeof(value));
  vexa_mse_player_set_video_rect(player.handle(), rect.as<VexaRect>());
  rect.revoke();
  player.play();
  elapse(kQuiet);
}

void frameConsumed(const Options& options) {
  MsePlayer player(options);
  player.describe();
  for (std::size_t i = 0; i < kFirstFrames; ++i) {
    GuardedBuffer bytes("the bytes of a frame", player.bytes(i).data(), player.bytes(i).size());
    const VexaMseFrame value = player.record(bytes.as(), i);
    GuardedBuffer frame("the record of a frame", &value, sizeof(value));
    expect(vexa_mse_player_append_frame(player.handle(), frame.as<VexaMseFrame>()) == 0,
           "frame %zu was refused", i);
    bytes.revoke();
    frame.revoke();
  }
  expect(vexa_mse_player_start(player.handle()) == 0, "start was refused");
  player.reports().await("first_frame_rendered", Kind::kFirstFrame);
  elapse(kQuiet);
}

void appendQuick(const Options& options) {
  constexpr double kLimit = 0.005;
  constexpr double kHiccup = 0.05;  // what a busy machine may add, to two calls at the most
  constexpr int kHiccups = 2;
  int late = 0;
  MsePlayer player(options);
  player.describe();
  for (std::size_t i = 0; i < player.frameCount(); ++i) {
    rusage before = {}, after = {};
    getrusage(RUSAGE_THREAD, &before);
    const Time then = now();
    const int result = player.append(i);
    const double took = secondsSince(then);
    getrusage(RUSAGE_THREAD, &after);
    // Time that the machine gave to somebody else is not the platform's.
    const bool preempted = after.ru_nivcsw != before.ru_nivcsw;
    late += took > kLimit && !preempted ? 1 : 0;
    expect(preempted || (took <= kHiccup && late <= kHiccups),
           "append_frame took %g ms for frame %zu", took * 1000, i);
    if (result != 0) {
      break;  // full, as it may be
    }
  }
}

void states(const Options& options) {
  MsePlayer player(options);
  expect(vexa_mse_player_pause(player.handle()) == 0, "pause before any frame was refused");
  player.reports().await("state 3 before any frame", Kind::kState, VEXA_MSE_PLAYER_STATE_PAUSED);
  expect(vexa_mse_player_stop(player.handle()) == 0, "stop before any frame was refused");
  player.reports().await("state 1 before any frame", Kind::kState, VEXA_MSE_PLAYER_STATE_STOPPED);
  player.play();
  vexa_mse_player_pause(player.handle());
  player.reports().await("state 3", Kind::kState, VEXA_MSE_PLAYER_STATE_PAUSED, 2);
  vexa_mse_player_start(player.handle());
  player.reports().await("state 2 after a pause", Kind::kState, VEXA_MSE_PLAYER_STATE_PLAYING, 2);
  vexa_mse_player_stop(player.handle());
  player.reports().await("state 1", Kind::kState, VEXA_MSE_PLAYER_STATE_STOPPED, 2);
}

void firstFrame(const Options& options) {
  MsePlayer player(options);
  player.play();
  player.reports().await("first_frame_rendered", Kind::kFirstFrame);
  expect(vexa_mse_player_seek(player.handle(), 0) == 0, "seek was refused");
  player.feed(0, kFirstFrames);
  player.reports().expectNone("first_frame_rendered", Kind::kFirstFrame, kAnyValue, 1);
}

void endOfStream(const Options& options) {
  MsePlayer player(options);
  player.play();
  const Time then = now();
  vexa_mse_player_set_end_of_stream(player.handle());
  vexa_mse_player_set_end_of_stream(player.handle());
  player.reports().await("end_of_stream", Kind::kEnd);
  const double last = static_cast<double>((kFirstFrames - 1) * kFrameTime) / 1e9;
  expect(secondsSince(then) > last - 0.5, "the last frame is at %g s, the end came after %g s",
         last, secondsSince(then));
  player.reports().expectNone("end_of_stream", Kind::kEnd, kAnyValue, 1);
}

void position(const Options& options) {
  MsePlayer player(options);
  player.play();
  player.reports().await("first_frame_rendered", Kind::kFirstFrame);
  elapse(milliseconds(100));
  const double from = player.position();
  const Time then = now();
  elapse(milliseconds(600));
  const double speed = (player.position() - from) / secondsSince(then);
  expect(speed > 0.8 && speed < 1.2, "the position goes %g in a second", speed);
  vexa_mse_player_pause(player.handle());
  player.reports().await("state 3", Kind::kState, VEXA_MSE_PLAYER_STATE_PAUSED);
  const double held = player.position();
  elapse(milliseconds(200));
  expect(player.position() - held < 0.1, "paused, and from %g to %g s", held, player.position());
}

void seekUnit(const Options& options) {
  MsePlayer player(options);
  player.play();
  player.reports().await("first_frame_rendered", Kind::kFirstFrame);
  expect(vexa_mse_player_seek(player.handle(), 2000) == 0, "seek was refused");
  player.feed(2000000000 / kFrameTime, player.frameCount());
  elapse(kQuiet);
  const double at = player.position();
  expect(at > 1.9 && at < 2.9, "sought to 2000 ms, and the position is %g s", at);
  for (const Time begin = now(); player.position() < 2.2;) {
    expect(secondsSince(begin) < 2, "sought while it played, and the position stands at %g s",
           player.position());
    elapse(milliseconds(10));
  }
}

void nullCallbacks(const Options& options) {
  BarePlayer player(options);
  VexaMsePlayerCallbacks callbacks = {};
  callbacks.context = &player.reports();
  callbacks.end_of_stream = mseCallbacksTo(nullptr).end_of_stream;
  player.use(callbacks);
  player.describe();
  player.feed(0, kFirstFrames);
  vexa_mse_player_start(player.handle());
  vexa_mse_player_set_end_of_stream(player.handle());
  player.reports().await("end_of_stream", Kind::kEnd);
}

void visitAllStates(MsePlayer* player) {
  player->play();
  player->reports().await("first_frame_rendered", Kind::kFirstFrame);
  vexa_mse_player_pause(player->handle());
  player->reports().await("state 3", Kind::kState, VEXA_MSE_PLAYER_STATE_PAUSED);
}

void oneAtATime(const Options& options) {
  MsePlayer player(options, [](const Report&) { elapse(milliseconds(20)); });
  visitAllStates(&player);
  elapse(kQuiet);
  expect(!player.reports().overlapped(), "two callbacks ran at a time");
}

void oneThread(const Options& options) {
  MsePlayer player(options);
  visitAllStates(&player);
  elapse(kQuiet);
  expectOneThread(player.reports());
}

void notFromCalls(const Options& options) {
  MsePlayer player(options);
  visitAllStates(&player);
  elapse(kQuiet);
  expectNoneOnThisThread(player.reports());
}

void noneAfterDestroy(const Options& options) {
  MsePlayer player(options, [](const Report&) { elapse(milliseconds(30)); });
  player.play();
  vexa_mse_player_pause(player.handle());
  expect(vexa_mse_player_destroy(player.handle()) == 0, "destroy failed");
  expect(!player.reports().inProgress(), "destroy returned while a callback ran");
  const std::size_t count = player.reports().all().size();
  elapse(kQuiet);
  expect(player.reports().all().size() == count, "a callback came after destroy had returned");
}

void destroyInside(const Options& options) {
  static std::promise<int> result;
  static std::atomic<Handle> handle{nullptr};
  MsePlayer player(options, [](const Report& report) {
    if (report.kind == Kind::kState && report.value == VEXA_MSE_PLAYER_STATE_PLAYING) {
      result.set_value(vexa_mse_player_destroy(handle));
    }
  });
  handle = player.handle();
  player.describe();
  player.feed(0, kFirstFrames);
  vexa_mse_player_start(handle);
  std::future<int> answered = result.get_future();
  expect(answered.wait_for(kSoon) == std::future_status::ready,
         "destroy from inside a callback did not return");
  expect(answered.get() == 0, "destroy from inside a callback failed");
  const std::size_t count = player.reports().all().size();
  elapse(kQuiet);
  expect(player.reports().all().size() == count, "a callback came after destroy inside another");
}

void callsInside(const Options& options) {
  static std::atomic<Handle> handle{nullptr};
  static std::atomic<const char*> refused{nullptr};
  MsePlayer player(options, [](const Report& report) {
    const VexaRect rect = {0, 0, 640, 360};
    if (vexa_mse_player_set_video_rect(handle, &rect) != 0) {
      refused = "set_video_rect";
    }
    const bool is_playing =
        report.kind == Kind::kState && report.value == VEXA_MSE_PLAYER_STATE_PLAYING;
    if (is_playing && vexa_mse_player_pause(handle) != 0) {
      refused = "pause";
    }
    double seconds = 0;
    vexa_mse_player_get_position(handle, &seconds);
  });
  handle = player.handle();
  player.play();
  player.reports().await("state 3 after a pause inside state 2", Kind::kState,
                         VEXA_MSE_PLAYER_STATE_PAUSED);
  expect(refused == nullptr, "%s from inside a callback was refused", refused.load());
}

void callsDoNotWait(const Options& options) {
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  MsePlayer player(options, [released](const Report& report) {
    if (report.kind == Kind::kState && report.value == VEXA_MSE_PLAYER_STATE_PLAYING) {
      released.wait_for(std::chrono::seconds(5));
    }
  });
  player.play();
  const Time then = now();
  double seconds = 0;
  player.append(kFirstFrames);
  vexa_mse_player_set_volume(player.handle(), 50);
  vexa_mse_player_get_position(player.handle(), &seconds);
  vexa_mse_player_pause(player.handle());
  vexa_mse_player_seek(player.handle(), 1000);
  const double took = secondsSince(then);
  release.set_value();
  expect(took < 1, "calls took %g s while a callback ran", took);
}

const Implementation kImplementations[] = {
    {"mse-null-handle", nullHandle},
    {"mse-destroyed-handle", destroyedHandle},
    {"mse-volume", volumeRange, Needs::kFrames},
    {"mse-unknown", unknownPosition, Needs::kFrames},
    {"mse-codec", unknownCodec, Needs::kFrames},
    {"mse-copy-callbacks", callbackRecord, Needs::kFrames},
    {"mse-copy-rect", videoRect, Needs::kFrames},
    {"mse-copy-frame", frameConsumed, Needs::kFrames},
    {"mse-append", appendQuick, Needs::kFrames},
    {"mse-states", states, Needs::kFrames},
    {"mse-first-frame", firstFrame, Needs::kFrames},
    {"mse-end", endOfStream, Needs::kFrames},
    {"mse-position", position, Needs::kFrames},
    {"mse-seek-unit", seekUnit, Needs::kFrames},
    {"mse-null-callback", nullCallbacks, Needs::kFrames},
    {"mse-callback-single", oneAtATime, Needs::kFrames},
    {"mse-callback-thread", oneThread, Needs::kFrames},
    {"mse-callback-outside", notFromCalls, Needs::kFrames},
    {"mse-callback-destroyed", noneAfterDestroy, Needs::kFrames},
    {"mse-destroy-inside", destroyInside, Needs::kFrames},
    {"mse-calls-inside", callsInside, Needs::kFrames},
    {"mse-calls-free", callsDoNotWait, Needs::kFrames},
};

}  // namespace

std::vector<Implementation> mseRules() {
  return {std::begin(kImplementations), std::end(kImplementations)};
}

}  // namespace check
