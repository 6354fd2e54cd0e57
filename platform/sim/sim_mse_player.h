// One player of the simulated MSE engine, and how it behaves when it runs by itself.
#ifndef PLATFORM_SIM_SIM_MSE_PLAYER_H_
#define PLATFORM_SIM_SIM_MSE_PLAYER_H_

#include <deque>
#include <optional>

#include "base/mutex.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_objects.h"
#include "vexa_mse_engine.h"

namespace sim {

// The frames of one kind that were not played yet, by their time. The bytes are not kept.
class MseQueue {
 public:
  bool hasRoom(const VexaMseFrame& frame, double position) const;
  void push(const VexaMseFrame& frame);
  void dropPlayed(double position);
  // What is described stays so.
  void clear();
  void describe() { described_ = true; }
  void forgetDescription() { described_ = false; }

  bool wasFed() const { return fed_; }
  bool isExpected() const { return described_ || fed_; }
  double last() const { return last_; }
  // How long the queue lasts from `position` on. Unit: seconds.
  double length(double position) const;

 private:
  struct Frame {
    double time;  // Unit: seconds.
    uint32_t size;
  };
  std::deque<Frame> frames_;
  std::size_t bytes_ = 0;
  double last_ = 0;  // time of the latest frame
  bool fed_ = false;
  bool described_ = false;
};

// The player of the self-running behaviours does as the state table of vexa_mse_engine.h says. In
// real time what was fed decides when playback begins, and when a queue is full.
//
// Threads: the contract's functions and the dispatcher come in at any time; `mutex_` guards the
// rest and is never held during a callback.
class MsePlayer : public MediaObject {
 public:
  explicit MsePlayer(int number) : MediaObject("m", number) {}

  VexaMsePlayerCallbacks callbacks = {};  // written before `registered`

  void start() VEXA_EXCLUDES(mutex_);
  void pause() VEXA_EXCLUDES(mutex_);
  void stop() VEXA_EXCLUDES(mutex_);
  void seek(double seconds) VEXA_EXCLUDES(mutex_);
  void markEnd() VEXA_EXCLUDES(mutex_);
  void describe(VexaMseFrameType_e type) VEXA_EXCLUDES(mutex_);
  bool hasRoom(const VexaMseFrame& frame) VEXA_EXCLUDES(mutex_);
  void append(const VexaMseFrame& frame) VEXA_EXCLUDES(mutex_);
  // Nothing before there was anything to play. Real time only.
  std::optional<double> position() VEXA_EXCLUDES(mutex_);

 private:
  void settle() VEXA_REQUIRES(mutex_);
  bool canBegin() const VEXA_REQUIRES(mutex_);
  void onEnd() VEXA_REQUIRES(mutex_);
  void forget() VEXA_REQUIRES(mutex_);
  void dropPlayed() VEXA_REQUIRES(mutex_);
  void reportEnough() VEXA_REQUIRES(mutex_);
  void reportState(int state) VEXA_REQUIRES(mutex_);
  bool wasFed() const VEXA_REQUIRES(mutex_) { return video_.wasFed() || audio_.wasFed(); }
  MseQueue& queueOf(int type) VEXA_REQUIRES(mutex_) {
    return type == VEXA_MSE_FRAME_VIDEO ? video_ : audio_;
  }

  vexa::Mutex mutex_;
  Clock clock_;  // real time only
  MseQueue video_ VEXA_GUARDED_BY(mutex_);
  MseQueue audio_ VEXA_GUARDED_BY(mutex_);
  bool wants_play_ VEXA_GUARDED_BY(mutex_) = false;
  bool has_begun_ VEXA_GUARDED_BY(mutex_) = false;    // since the last seek or stop
  bool has_refused_ VEXA_GUARDED_BY(mutex_) = false;  // a queue was full since then
  bool has_position_ VEXA_GUARDED_BY(mutex_) = false;
  bool end_marked_ VEXA_GUARDED_BY(mutex_) = false;
  bool end_reported_ VEXA_GUARDED_BY(mutex_) = false;
  bool enough_reported_ VEXA_GUARDED_BY(mutex_) = false;
  bool first_frame_reported_ VEXA_GUARDED_BY(mutex_) = false;
  int reported_state_ VEXA_GUARDED_BY(mutex_) = 0;  // 0: none
};

Registry<MsePlayer>& msePlayerRegistry();

}  // namespace sim

#endif  // PLATFORM_SIM_SIM_MSE_PLAYER_H_
