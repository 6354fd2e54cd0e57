// The queue of the MSE engine: when it is full, when it is dropped, and when it ends.
#include "apps/platform_check/implementations.h"
#include "apps/platform_check/mse_client.h"
#include "apps/platform_check/screen.h"

namespace check {
namespace {

void full(const Options& options) {
  MsePlayer player(options);
  player.describe();
  const std::size_t refused = player.fill(0);
  expect(refused >= kFirstFrames, "the queue is full after %zu frames", refused);
}

void enough(const Options& options) {
  MsePlayer player(options);
  player.describe();
  player.fill(0);
  player.reports().await("buffer_state 1", Kind::kBuffer, VEXA_MSE_PLAYER_BUFFER_ENOUGH);
  player.reports().expectNone("buffer_state", Kind::kBuffer, kAnyValue, 1);
  expect(vexa_mse_player_seek(player.handle(), 0) == 0, "seek was refused");
  player.fill(0);
  player.reports().await("buffer_state 1 of the fill after a seek", Kind::kBuffer,
                         VEXA_MSE_PLAYER_BUFFER_ENOUGH, 2);
}

// A full queue has room again as soon as it is dropped.
void expectRoom(MsePlayer* player, std::size_t index, const char* call) {
  for (const Time then = now(); player->append(index) != 0;) {
    expect(secondsSince(then) < 1, "the queue is still full 1 s after %s", call);
    elapse(milliseconds(10));
  }
}

void seekDrops(const Options& options) {
  MsePlayer player(options);
  player.describe();
  player.fill(0);
  expect(vexa_mse_player_seek(player.handle(), 20000) == 0, "seek was refused");
  expectRoom(&player, 500, "seek");
}

void stopDrops(const Options& options) {
  MsePlayer player(options);
  player.describe();
  player.fill(0);
  expect(vexa_mse_player_stop(player.handle()) == 0, "stop was refused");
  player.describe();
  expectRoom(&player, 0, "stop");
}

// Frames after an end play on, and end again.
void endAgain(const Options& options) {
  MsePlayer player(options);
  player.describe();
  player.feed(0, 25);
  vexa_mse_player_set_end_of_stream(player.handle());
  player.start();
  player.reports().await("end_of_stream", Kind::kEnd);
  player.feed(25, 50);
  vexa_mse_player_set_end_of_stream(player.handle());
  player.reports().await("a second end_of_stream", Kind::kEnd, kAnyValue, 2);
}

void endPaused(const Options& options) {
  MsePlayer player(options);
  player.describe();
  player.feed(0, 10);
  vexa_mse_player_set_end_of_stream(player.handle());
  player.start();
  vexa_mse_player_pause(player.handle());
  player.reports().expectNone("end_of_stream, paused,", Kind::kEnd, kAnyValue, 0,
                              milliseconds(700));
  player.start();
  player.reports().await("end_of_stream", Kind::kEnd);
}

void frameAwaited(const Options& options) {
  MsePlayer player(options);
  player.describe();
  expect(vexa_mse_player_start(player.handle()) == 0, "start before any frame was refused");
  player.reports().expectNone("first_frame_rendered before any frame", Kind::kFirstFrame, kAnyValue,
                              0, milliseconds(600));
  player.feed(0, kFirstFrames);
  player.reports().await("first_frame_rendered", Kind::kFirstFrame);
  player.reports().await("state 2", Kind::kState, VEXA_MSE_PLAYER_STATE_PLAYING);
}

void stopTwice(const Options& options) {
  MsePlayer player(options);
  player.play();
  vexa_mse_player_stop(player.handle());
  expect(vexa_mse_player_stop(player.handle()) == 0, "a second stop was refused");
  player.reports().await("state 1", Kind::kState, VEXA_MSE_PLAYER_STATE_STOPPED);
  player.reports().expectNone("state 1", Kind::kState, VEXA_MSE_PLAYER_STATE_STOPPED, 1);
}

void stopped(const Options& options) {
  MsePlayer player(options);
  player.play();
  player.reports().await("first_frame_rendered", Kind::kFirstFrame);
  vexa_mse_player_stop(player.handle());
  player.reports().await("state 1", Kind::kState, VEXA_MSE_PLAYER_STATE_STOPPED);
  if (hasScreen()) {
    expectBlack("stopped");
  }
  double seconds = -1;
  expect(vexa_mse_player_get_position(player.handle(), &seconds) != 0,
         "stopped, and get_position writes %g s", seconds);
  expect(seconds == -1, "get_position failed and wrote all the same");
  player.play();  // begins again
}

void seekPosition(const Options& options) {
  MsePlayer player(options);
  player.play();
  vexa_mse_player_pause(player.handle());
  player.reports().await("state 3", Kind::kState, VEXA_MSE_PLAYER_STATE_PAUSED);
  expect(vexa_mse_player_seek(player.handle(), 2000) == 0, "seek was refused");
  expect(player.position() == 2, "sought to 2000 ms, and the position is %g s before any frame",
         player.position());
  player.feed(2000000000 / kFrameTime, 2000000000 / kFrameTime + kFirstFrames);
  player.reports().expectNone("a state after a seek while paused,", Kind::kState, kAnyValue, 2);
}

void rectShown(const Options& options) {
  requireScreen();
  constexpr VexaRect kFirst = {320, 180, 320, 180};
  constexpr VexaRect kWhole = {0, 0, 1280, 720};
  constexpr VexaRect kSecond = {640, 360, 640, 360};
  constexpr VexaRect kTall = {101, 41, 199, 641};  // not the clip's ratio
  constexpr VexaRect kHidden = {0, 0, 0, 0};
  MsePlayer player(options);
  expect(vexa_mse_player_set_video_rect(player.handle(), &kFirst) == 0,
         "set_video_rect was refused");
  player.describe();
  player.feed(0, 60);
  player.start();
  expectShownIn(kFirst);
  vexa_mse_player_set_video_rect(player.handle(), &kWhole);
  expectShownIn(kWhole);
  const Picture picture = lookAtPicture();
  for (const VexaRect& rect : {kSecond, kTall}) {
    vexa_mse_player_set_video_rect(player.handle(), &rect);
    expectShownIn(rect, picture);
  }
  vexa_mse_player_set_video_rect(player.handle(), &kHidden);
  expectBlack("the rectangle is 0,0 0x0");
}

const Implementation kImplementations[] = {
    {"mse-full", full, Needs::kFrames},
    {"mse-enough", enough, Needs::kFrames},
    {"mse-seek-drops", seekDrops, Needs::kFrames},
    {"mse-stop-drops", stopDrops, Needs::kFrames},
    {"mse-end-again", endAgain, Needs::kFrames},
    {"mse-end-paused", endPaused, Needs::kFrames},
    {"mse-frame-awaited", frameAwaited, Needs::kFrames},
    {"mse-stop-twice", stopTwice, Needs::kFrames},
    {"mse-stopped", stopped, Needs::kFrames},
    {"mse-seek-position", seekPosition, Needs::kFrames},
    {"mse-rect-shown", rectShown, Needs::kFrames},
};

}  // namespace

std::vector<Implementation> mseQueueRules() {
  return {std::begin(kImplementations), std::end(kImplementations)};
}

}  // namespace check
