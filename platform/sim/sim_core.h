// What the files of the simulated platform share.
#ifndef PLATFORM_SIM_SIM_CORE_H_
#define PLATFORM_SIM_SIM_CORE_H_

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/sim.h"

namespace sim {

constexpr int kDone = 0;
// Not -1: a caller that compares instead of testing for non-zero shows itself.
constexpr int kRefused = 7;
constexpr unsigned char kPoison = 0xDB;

bool recording();
__attribute__((format(printf, 1, 2))) std::string text(const char* format, ...);
std::string quoted(const char* value);
void violate(const std::string& what);

// Takes one failure of `function` from what `fail` has set; waits and acts as `delay` and `onCall`
// have set.
bool takeFailure(const char* function);
void takeDelay(const char* function);

// Where playback stands. Thread: any.
class Clock {
 public:
  void run(bool on);
  void set(double seconds);
  void setRate(double rate);
  double position() const;
  // When the position will be `seconds`; nothing while the clock stands or goes the other way.
  std::optional<std::chrono::steady_clock::time_point> when(double seconds) const;

 private:
  using Time = std::chrono::steady_clock::time_point;
  double positionAt(Time now) const;

  mutable std::mutex mutex_;
  bool running_ = false;
  double base_ = 0;  // position at `since_`
  double rate_ = 1;
  Time since_;
};

// One player. Its memory lives until `reset`, so that no new player gets the handle of an old one.
//
// Threads: the queue is shared between whoever posts and the dispatcher, under `queue_mutex_`.
// `delivery_` is held while a callback runs; of the contract's functions only the end takes it.
class Player : public std::enable_shared_from_this<Player> {
 public:
  explicit Player(int number) : number_(number) {}

  std::string name() const { return "p" + std::to_string(number_); }

  // Runs `callback` unless the player has ended. Recursive: a callback may deliver another.
  void deliver(const std::function<void()>& callback);
  void post(std::function<void()> callback);
  bool drain(std::chrono::milliseconds deadline);

  // Runs `callback` on the dispatcher at `due`, in place of one set before. No time: only drops it.
  void setTimer(std::optional<std::chrono::steady_clock::time_point> due,
                std::function<void()> callback);

  // Drops what is queued; returns when no callback runs, or at once from inside one.
  void end();

  VexaMediaPlayerCallbacks callbacks_ = {};
  std::atomic<bool> registered_{false};
  std::atomic<bool> busy_{false};           // a call from outside a callback is in progress
  std::atomic<bool> loaded_{false};         // self-running: state 4 was reached
  std::atomic<bool> start_pending_{false};  // self-running: `start` came before it
  std::atomic<int> passes_{1};              // real time: of the next playback; 0 or less: endless
  Clock clock_;                             // real time

 private:
  void dispatch();

  const int number_;
  std::atomic<bool> ended_{false};
  std::recursive_mutex delivery_;
  std::mutex queue_mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
  std::optional<std::chrono::steady_clock::time_point> timer_due_;
  std::function<void()> timer_callback_;
  std::thread dispatcher_;  // started by the first post
  bool delivering_ = false;
  bool stopping_ = false;
};

// The living player behind a handle, or null.
Player* find(VexaMediaPlayerHandle handle);
std::shared_ptr<Player> add();
void removePlayer(Player* player);

// The player whose callback runs on this thread, or null.
const Player* insideCallbackOf();

// One call into the contract: finds the player, collects what is wrong, and answers.
class Call {
 public:
  // `format` makes the arguments as the transcript shows them.
  __attribute__((format(printf, 4, 5)))
  Call(const char* function, VexaMediaPlayerHandle handle, const char* format, ...);
  ~Call();
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  // Null for a null, stale or unknown handle.
  Player* player() const { return player_; }

  // A breach of the contract unless `kept`; the call is refused.
  void require(bool kept, const char* what);

  // The call is refused unless `possible`; nobody broke the contract.
  void accept(bool possible) { refused_ = refused_ || !possible; }

  // Notes the call and says whether it is to take effect. To be asked once.
  bool granted();

  // The result; the delay has passed.
  int result() const;

  // For calls without any effect in here.
  int answer() { return granted(), result(); }

 private:
  const char* function_;
  std::string line_;
  Player* player_ = nullptr;
  bool refused_ = false;
  bool busy_ = false;
};

Behaviour behaviour();
inline bool isAutomatic() { return behaviour() != Behaviour::kScripted; }
inline bool inRealTime() { return behaviour() == Behaviour::kRealTime; }

// What a getter answers. NaN: unknown.
struct Values {
  std::atomic<double> position, duration, buffered[2], seekable[2], start_date;
};
Values& values();

// Runs `use` on the tracks of a kind, alone.
void withTracks(VexaMediaPlayerTrackType_e type,
                const std::function<void(std::vector<VexaMediaPlayerTrackInfo_t>&)>& use);

void resetConfig();
void resetEngine();

}  // namespace sim

#endif  // PLATFORM_SIM_SIM_CORE_H_
