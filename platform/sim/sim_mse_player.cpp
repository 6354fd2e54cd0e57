#include "platform/sim/sim_mse_player.h"

#include <algorithm>
#include <utility>

#include "platform/sim/sim_mse.h"

namespace sim {
namespace {

// Bounds of one queue, and what counts as enough. Unit: seconds, bytes.
constexpr double kLongest = 10;
constexpr std::size_t kMostBytes = 16 << 20;
constexpr double kEnough = 2;
constexpr double kLow = 0.5;

double secondsOf(const VexaMseFrame& frame) { return static_cast<double>(frame.timestamp) / 1e9; }

}  // namespace

Registry<MsePlayer>& msePlayerRegistry() {
  static auto& instance = *new Registry<MsePlayer>();
  return instance;
}

bool MseQueue::hasRoom(const VexaMseFrame& frame, double position) const {
  return bytes_ + frame.size <= kMostBytes && length(position) < kLongest;
}

void MseQueue::push(const VexaMseFrame& frame) {
  frames_.push_back({secondsOf(frame), frame.size});
  bytes_ += frame.size;
  last_ = fed_ ? std::max(last_, secondsOf(frame)) : secondsOf(frame);
  fed_ = true;
}

void MseQueue::clear() {
  const bool described = described_;
  *this = MseQueue();
  described_ = described;
}

void MseQueue::dropPlayed(double position) {
  while (!frames_.empty() && frames_.front().time <= position) {
    bytes_ -= frames_.front().size;
    frames_.pop_front();
  }
}

double MseQueue::length(double position) const {
  return frames_.empty() ? 0 : last_ - std::max(position, frames_.front().time);
}

void MsePlayer::start() {
  vexa::MutexLock lock(mutex_);
  wants_play_ = true;
  settle();
}

void MsePlayer::pause() {
  vexa::MutexLock lock(mutex_);
  wants_play_ = false;
  settle();
  reportState(VEXA_MSE_PLAYER_STATE_PAUSED);
}

void MsePlayer::stop() {
  vexa::MutexLock lock(mutex_);
  wants_play_ = has_position_ = false;
  forget();
  video_.forgetDescription();
  audio_.forgetDescription();
  clock_.set(0);
  settle();
  reportState(VEXA_MSE_PLAYER_STATE_STOPPED);
}

void MsePlayer::seek(double seconds) {
  vexa::MutexLock lock(mutex_);
  if (!isRealTime()) {
    setPosition(seconds);
  }
  if (end_reported_) {
    reported_state_ = 0;  // it plays again after its end, and says so again
  }
  forget();
  has_position_ = true;
  clock_.set(seconds);
  settle();
}

// Drops what is queued, and what was reported of it.
void MsePlayer::forget() {
  video_.clear();
  audio_.clear();
  end_marked_ = end_reported_ = enough_reported_ = false;
  has_begun_ = has_refused_ = false;
}

void MsePlayer::describe(VexaMseFrameType_e type) {
  vexa::MutexLock lock(mutex_);
  queueOf(type).describe();
}

void MsePlayer::markEnd() {
  vexa::MutexLock lock(mutex_);
  end_marked_ = !end_reported_;
  settle();
}

bool MsePlayer::hasRoom(const VexaMseFrame& frame) {
  vexa::MutexLock lock(mutex_);
  dropPlayed();
  if (queueOf(frame.type).hasRoom(frame, clock_.position())) {
    return true;
  }
  has_refused_ = true;
  settle();
  return false;
}

void MsePlayer::append(const VexaMseFrame& frame) {
  vexa::MutexLock lock(mutex_);
  queueOf(frame.type).push(frame);
  has_position_ = true;
  end_marked_ = end_reported_ = false;
  settle();
  reportEnough();
}

std::optional<double> MsePlayer::position() {
  vexa::MutexLock lock(mutex_);
  return has_position_ ? std::optional<double>(clock_.position()) : std::nullopt;
}

void MsePlayer::dropPlayed() {
  if (reported_state_ == VEXA_MSE_PLAYER_STATE_PLAYING) {
    video_.dropPlayed(clock_.position());
    audio_.dropPlayed(clock_.position());
  }
}

// Once per fill: again only after a queue has run low.
void MsePlayer::reportEnough() {
  if (!isRealTime()) {
    return;
  }
  double least = kLongest;
  for (const MseQueue* queue : {&video_, &audio_}) {
    least = queue->isExpected() ? std::min(least, queue->length(clock_.position())) : least;
  }
  if (least < kLow) {
    enough_reported_ = false;
  }
  if (least >= kEnough && !std::exchange(enough_reported_, true)) {
    deliverMseBufferState(this, VEXA_MSE_PLAYER_BUFFER_ENOUGH, On::kDispatcher);
  }
}

// Every stream that was described is waited for, unless a queue is full or the end is marked.
// Without real time any start plays.
bool MsePlayer::canBegin() const {
  if (!isRealTime()) {
    return true;
  }
  const bool all_fed =
      video_.wasFed() == video_.isExpected() && audio_.wasFed() == audio_.isExpected();
  return wasFed() && (all_fed || end_marked_ || has_refused_);
}

// Brings playback to what was requested and reports it.
void MsePlayer::settle() {
  const bool runs = wants_play_ && (has_begun_ || canBegin()) && !end_reported_;
  has_begun_ = has_begun_ || runs;
  clock_.run(runs);
  if (runs) {
    reportState(VEXA_MSE_PLAYER_STATE_PLAYING);
  }
  const bool is_visible = isRealTime() ? video_.wasFed() : runs;
  if (is_visible && !std::exchange(first_frame_reported_, true)) {
    deliverMseFirstFrame(this, On::kDispatcher);
  }
  if (!isRealTime()) {
    if (end_marked_) {
      onEnd();
    }
    return;
  }
  // Never fed: there is nothing to wait for.
  const double end = std::max(video_.last(), audio_.last());
  if (end_marked_ && !wasFed() && wants_play_) {
    return onEnd();
  }
  const bool awaits_end = end_marked_ && wasFed();
  dispatcher->setTimer(awaits_end ? clock_.when(end) : std::nullopt, [this] {
    vexa::MutexLock lock(mutex_);
    if (end_marked_) {
      onEnd();
    }
  });
}

void MsePlayer::onEnd() {
  end_marked_ = false;
  end_reported_ = true;
  clock_.run(false);
  deliverMseEndOfStream(this, On::kDispatcher);
}

void MsePlayer::reportState(int state) {
  if (std::exchange(reported_state_, state) != state) {
    deliverMseState(this, state, On::kDispatcher);
  }
}

}  // namespace sim
