// Takes a replay through the record: who may go on, what is expected of the library next, and what
// the browser and the engine do next.
#ifndef APPS_TRACE_REPLAY_STAGE_H_
#define APPS_TRACE_REPLAY_STAGE_H_

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "apps/trace/account.h"
#include "apps/trace/replay/arguments.h"
#include "trace/encoder.h"
#include "trace/marshal.h"

namespace trace {

// Every record is either done by the stage (a call of the browser's or of the engine's, and the end
// of what they were asked) or expected of the library (what it asks, reports, returns and logs).
// All threads go through the records in their one order. Between two records of its own a thread
// runs library code: eagerly right after the first one, or lazily right before the second; what a
// race left open in the record may need the one or the other.
class Stage {
 public:
  enum class Pace { kEager, kLazy };

  Stage(const Account& account, Pace pace);

  static bool exists() { return current_ != nullptr; }
  static Stage& current() { return *current_; }
  const Account& account() const { return account_; }
  const Trace& trace() const { return trace_; }
  Objects& objects() { return objects_; }
  Source source() { return {trace_, objects_}; }
  const Policy& policy() const { return policy_; }

  // Starts the threads that the record begins with a call, and waits for the end of it. Returns
  // the first difference, or nothing. Other threads may still be in the library.
  std::string run();

  // --- For what stands in the library's place of the browser and of the engine ---

  // The library does something: compares it with the record. Does not return when it differs, or
  // when the record is over.
  // Returns the event.
  std::size_t expect(std::size_t point, Phase phase, const Encoder& values);

  // Does what the record has on this thread up to the end of the call `enter`, and returns that
  // record's place.
  std::size_t serve(std::size_t enter);

  // The level of the browser's log, as the record has it.
  int logLevel();

  // Instead of a wait for a condition of the library's: its threads go on when it is their turn.
  // Returns false for a thread that is not the library's.
  bool awaitTurnOfWorker(pthread_mutex_t* mutex);

 private:
  static constexpr uint32_t kNobody = UINT32_MAX;
  static constexpr std::size_t kNoRecord = SIZE_MAX;  // that takes part

  struct Lane {
    std::vector<std::size_t> events;
    std::size_t next = 0;
    bool is_driven = false;  // by a thread of the stage's
    bool is_bound = false;
  };

  void drive(uint32_t lane);
  void perform(std::size_t event);
  uint32_t ownLane(std::unique_lock<std::mutex>& lock);
  void awaitTurn(std::unique_lock<std::mutex>& lock, uint32_t lane);
  void awaitWhoRuns(std::unique_lock<std::mutex>& lock, uint32_t lane);
  void consume(std::unique_lock<std::mutex>& lock, uint32_t lane);
  [[noreturn]] void stopHere(std::unique_lock<std::mutex>& lock);
  [[noreturn]] void differ(std::unique_lock<std::mutex>& lock, std::size_t event,
                           const std::string& instead);
  std::string around(std::size_t event) const;
  std::string compare(std::size_t event, std::size_t point, Phase phase, const Trace& actual);
  bool sameValue(const Param& param, const Value& recorded, const Value& actual,
                 const Trace& actual_trace);
  bool sameLine(const Event& event, const Values& recorded, const Values& actual);

  static Stage* current_;

  const Account& account_;
  const Trace& trace_;
  const std::vector<bool> take_part_;
  const Pace pace_;
  Policy policy_;
  Objects objects_;
  int log_level_ = 1;

  std::mutex mutex_;  // guards what follows
  std::condition_variable changed_;
  std::vector<Lane> lanes_;
  std::size_t next_ = kNoRecord;
  uint32_t running_ = kNobody;
  pid_t running_thread_ = 0;  // of that lane
  bool is_over_ = false;
  std::string difference_;
};

// Makes a call of the browser's or a callback of the engine's by its record, and expects its end.
void performRecorded(Stage& stage, std::size_t event);

// The values of a record that an encoder has made, as a trace of that one record.
Trace traceOf(std::size_t point, Phase phase, const Encoder& values);

// "name(parameters)" or " = result ...", of a record that has no objects with names.
std::string describe(const Trace& trace);

}  // namespace trace

#endif  // APPS_TRACE_REPLAY_STAGE_H_
