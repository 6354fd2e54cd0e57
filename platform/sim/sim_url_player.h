// One player of the simulated URL engine, and how it behaves when it runs by itself.
#ifndef PLATFORM_SIM_SIM_URL_PLAYER_H_
#define PLATFORM_SIM_SIM_URL_PLAYER_H_

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/mutex.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_objects.h"

namespace sim {

// Where playback waits for data, and for how long.
struct Stall {
  double at;  // Unit: seconds.
  std::chrono::milliseconds time;
};

// What belongs to one load; made again by each. Its address is what late reports are compared with.
struct Load {
  enum class Phase { kIdle, kLoading, kReady, kEnded, kFailed };

  Phase phase = Phase::kIdle;
  bool wants_play = false;
  bool pause_requested = false;
  int passes_left = 1;           // 0 or less: endless
  int reported_state = 0;        // the latest; 0: none
  int early_seeks = 0;           // while loading
  std::optional<double> target;  // of the latest of them. Unit: seconds.
  bool rate_to_report = false;   // set while loading
  double rate = 1;
  std::optional<Stall> stall;  // to come, or in progress
  bool is_stalled = false;
  Clock clock;  // real time only
};

// The player of the self-running behaviours does as the state table of vexa_media_engine.h says.
//
// Threads: the contract's functions and the dispatcher come in at any time; `mutex_` guards the
// load and is never held during a callback. Reports are queued with the mutex held, so that they
// come in the order of what they report.
class UrlPlayer : public MediaObject {
 public:
  explicit UrlPlayer(int number) : MediaObject("p", number) {}

  VexaMediaPlayerCallbacks callbacks = {};  // written before `registered`

  // Whether a call has an effect in the present phase; refused otherwise.
  bool canStart() VEXA_EXCLUDES(mutex_);
  bool canPause() VEXA_EXCLUDES(mutex_);
  bool canSeek() VEXA_EXCLUDES(mutex_) { return canPause(); }
  bool isLoaded() VEXA_EXCLUDES(mutex_);

  void load(const std::string& url) VEXA_EXCLUDES(mutex_);
  void start() VEXA_EXCLUDES(mutex_);
  void pause() VEXA_EXCLUDES(mutex_);
  void stop() VEXA_EXCLUDES(mutex_);
  void seek(double seconds) VEXA_EXCLUDES(mutex_);
  void setRate(double rate) VEXA_EXCLUDES(mutex_);
  void setPasses(int passes) VEXA_EXCLUDES(mutex_);
  void reportTracks(VexaMediaPlayerTrackType_e type) VEXA_EXCLUDES(mutex_);
  double position() VEXA_EXCLUDES(mutex_);

  // A report that the program has delivered; what follows agrees with it.
  void noteDelivered(int state) VEXA_EXCLUDES(mutex_);
  void noteFailed() VEXA_EXCLUDES(mutex_);

 private:
  using Report = std::function<void(VexaMediaPlayerHandle)>;

  void beginLoad(const std::string& url) VEXA_REQUIRES(mutex_);
  void onPrerolled(const std::string& url) VEXA_REQUIRES(mutex_);
  void onEnd() VEXA_REQUIRES(mutex_);
  void moveTo(double seconds) VEXA_REQUIRES(mutex_);
  void settle() VEXA_REQUIRES(mutex_);
  void awaitEnd() VEXA_REQUIRES(mutex_);
  void stall() VEXA_REQUIRES(mutex_);
  void reportState(int state) VEXA_REQUIRES(mutex_);
  void reportMedia() VEXA_REQUIRES(mutex_);
  void reportRate() VEXA_REQUIRES(mutex_);

  // Queues a report that is dropped when its load is over.
  void report(Report report) VEXA_REQUIRES(mutex_);
  // Runs `step` on the dispatcher, with the mutex held, unless the load is over.
  std::function<void()> stepOfLoad(std::function<void(UrlPlayer*)> step) VEXA_REQUIRES(mutex_);

  vexa::Mutex mutex_;
  std::shared_ptr<Load> load_ VEXA_GUARDED_BY(mutex_) = std::make_shared<Load>();
  std::string url_ VEXA_GUARDED_BY(mutex_);
  int passes_ VEXA_GUARDED_BY(mutex_) = 1;
};

Registry<UrlPlayer>& urlPlayers();

// As `deliverState` and `deliverError`, for what the engine reports by itself.
void sendState(VexaMediaPlayerHandle player, int state, On on);
void sendError(VexaMediaPlayerHandle player, int error, int sub_error, On on);

}  // namespace sim

#endif  // PLATFORM_SIM_SIM_URL_PLAYER_H_
