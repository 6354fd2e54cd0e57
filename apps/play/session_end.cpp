// The end of a run: what is saved, stopped and awaited before the player goes.
#include <poll.h>

#include <cerrno>

#include "apps/play/optional_platform.h"
#include "apps/play/session.h"
#include "apps/play/stop_signals.h"

namespace play {
namespace {

constexpr std::chrono::seconds kStopTimeout{2};
constexpr std::chrono::milliseconds kStopTick{200};
constexpr unsigned int kEndTimeoutSeconds = 15;

}  // namespace

void Session::finish() {
  armDeadline(kEndTimeoutSeconds);
  const Status last = now();
  if (!options_.snapshot.empty() && ending_->exit_status == 0) {
    takeSnapshot();
  }
  if (const MseFeeder* const feeder = host_.feeder()) {
    const MseFeeder::Statistics& fed = feeder->statistics();
    queue_.push({EventKind::kFed, fed.frames, fed.refusals, 0, fed.longest_call});
  }
  host_.player().stop(false);
  awaitStopped();
  host_.end();
  page_.reset();
  drain();
  view_->showEnding(*ending_, last);
  if (ending_->exit_status == 0 && output_->error() != 0 && output_->error() != EPIPE) {
    output_->explainError();
    ending_ = {1, "error", true};
  }
  disarmDeadline();
}

void Session::takeSnapshot() {
  if (!saveScreen(options_.snapshot)) {
    ending_->exit_status = 1;
  }
}

// The stop is reported from another thread: a browser that destroys at once does not get the
// report.
void Session::awaitStopped() {
  const Clock::time_point deadline = Clock::now() + kStopTimeout;
  drain();
  if (playback_.state == vexa::PLAY_STATE_NULL) {
    return;
  }
  while (playback_.state != vexa::PLAY_STATE_STOPPED && Clock::now() < deadline) {
    pollfd fd = {queue_.fd(), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(kStopTick.count()));
    drain();
  }
}

}  // namespace play
