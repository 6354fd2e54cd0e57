#include "apps/trace/replay/stage.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace trace {
namespace {

using Lock = std::unique_lock<std::mutex>;
using std::chrono::milliseconds;

// Nothing has happened for so long: the library does not do what the record has.
constexpr milliseconds kStall{12000};
// A thread that does not come back to the stage may wait for another one inside of the library.
constexpr milliseconds kPatience{60};
// It is looked at so many times; a busy machine keeps a thread from running for longer than that.
constexpr int kLooks = 60;

constexpr std::size_t kLevel = pointNumber("logging::GetMinLogLevel");

constexpr uint32_t kUnbound = UINT32_MAX;
thread_local uint32_t own_lane = kUnbound;
thread_local bool is_stages_own = false;
thread_local bool is_waiting = false;

bool isExpected(const Event& event) {
  const bool into_library = event.side() == Side::kBrowser || event.side() == Side::kCallback;
  return event.phase == Phase::kSingle || into_library == (event.phase == Phase::kLeave);
}

// Whether a thread of this process waits for something other than the processor or a page.
bool isAsleep(pid_t thread) {
  std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/stat");
  std::string line;
  std::getline(file, line);
  const std::size_t name_end = line.rfind(')');  // the state follows the name of the thread
  const std::string state = line.substr(name_end + 1, 2);
  return state != " R" && state != " D";
}

// Which records are of the library's making or for it. The others are what the recorder has noted
// by itself, and what a browser asks of the platform without the library: on a thread that calls
// the library, the library's own requests are inside of these calls.
std::vector<bool> recordsThatTakePart(const Trace& trace) {
  std::vector<bool> calls_library(trace.threads.size());
  for (const Event& event : trace.events) {
    calls_library[event.thread] = calls_library[event.thread] || event.side() == Side::kBrowser;
  }
  std::vector<bool> take_part(trace.events.size());
  for (std::size_t i = 0; i < trace.events.size(); ++i) {
    const Event& event = trace.events[i];
    const bool is_note =
        event.point == pointNumber("guarded memory") || event.point == pointNumber("listener lost");
    const bool is_outermost = event.parent == Event::kNoEvent;
    const bool is_browsers =
        is_outermost && event.side() == Side::kEngine && calls_library[event.thread];
    take_part[i] = !is_note && !is_browsers && (is_outermost || take_part[event.parent]);
  }
  return take_part;
}

}  // namespace

Stage* Stage::current_ = nullptr;

Stage::Stage(const Account& account, Pace pace)
    : account_(account),
      trace_(account.trace()),
      take_part_(recordsThatTakePart(trace_)),
      pace_(pace) {
  current_ = this;
  policy_.kept = {true, true, true, true};  // what stands for a secret is none
  policy_.frames = (trace_.flags & kFramesKept) != 0;
  lanes_.resize(trace_.threads.size());
  bool knows_level = false;
  for (std::size_t i = 0; i < trace_.events.size(); ++i) {
    const Event& event = trace_.events[i];
    if (!take_part_[i]) {
      continue;
    }
    next_ = next_ == kNoRecord ? i : next_;
    Lane& lane = lanes_[event.thread];
    if (lane.events.empty()) {
      lane.is_driven = !isExpected(event);
    }
    lane.events.push_back(i);
    if (event.point == kLevel && !knows_level) {
      log_level_ = static_cast<int>(account.integer(i, "level"));
      knows_level = true;
    }
  }
}

std::string Stage::run() {
  is_stages_own = true;
  for (uint32_t i = 0; i < lanes_.size(); ++i) {
    if (lanes_[i].is_driven) {
      std::thread([this, i] { drive(i); }).detach();
    }
  }
  Lock lock(mutex_);
  std::size_t seen = 0;
  auto deadline = std::chrono::steady_clock::now() + kStall;
  while (!is_over_ && next_ < trace_.events.size()) {
    changed_.wait_until(lock, deadline);
    if (next_ != seen) {
      seen = next_;
      deadline = std::chrono::steady_clock::now() + kStall;
    } else if (std::chrono::steady_clock::now() >= deadline) {
      difference_ = around(next_) + "the library does not do this\n";
      break;
    }
  }
  is_over_ = true;
  return difference_;
}

void Stage::drive(uint32_t lane) {
  is_stages_own = true;
  own_lane = lane;
  serve(Event::kNoEvent);
}

// --- Whose turn it is ---

// A thread of the library's own is the first one of the record that nobody is yet.
uint32_t Stage::ownLane(Lock& lock) {
  if (own_lane != kUnbound) {
    return own_lane;
  }
  uint32_t found = kUnbound;
  for (uint32_t i = 0; i < lanes_.size(); ++i) {
    const Lane& lane = lanes_[i];
    const bool is_free = !lane.is_driven && !lane.is_bound && !lane.events.empty();
    if (is_free && (found == kUnbound || lane.events[0] < lanes_[found].events[0])) {
      found = i;
    }
  }
  if (found == kUnbound) {
    stopHere(lock);
  }
  lanes_[found].is_bound = true;
  own_lane = found;
  return found;
}

void Stage::stopHere(Lock& lock) {
  is_waiting = true;
  for (;;) {
    changed_.wait(lock);
  }
}

void Stage::awaitTurn(Lock& lock, uint32_t lane) {
  if (running_ == lane) {
    running_ = kNobody;
    changed_.notify_all();
  }
  is_waiting = true;
  for (;;) {
    if (is_over_ || lanes_[lane].next == lanes_[lane].events.size()) {
      stopHere(lock);
    }
    if (lanes_[lane].events[lanes_[lane].next] == next_) {
      awaitWhoRuns(lock, lane);
      if (is_over_) {
        stopHere(lock);
      }
      break;
    }
    changed_.wait(lock);
  }
  is_waiting = false;
  running_ = lane;
  running_thread_ = gettid();
}

// A thread that is on its way through the library comes out first, unless it sleeps there: perhaps
// until this one has gone on.
void Stage::awaitWhoRuns(Lock& lock, uint32_t lane) {
  const auto is_free = [&] { return running_ == kNobody || running_ == lane || is_over_; };
  for (int i = 0; i < kLooks; ++i) {
    if (changed_.wait_for(lock, kPatience, is_free) || isAsleep(running_thread_)) {
      return;
    }
  }
}

// The present record is done.
void Stage::consume(Lock& lock, uint32_t lane) {
  ++lanes_[lane].next;
  do {
    ++next_;
  } while (next_ < trace_.events.size() && !take_part_[next_]);
  changed_.notify_all();
  if (pace_ == Pace::kLazy && lanes_[lane].next < lanes_[lane].events.size()) {
    awaitTurn(lock, lane);
  }
}

bool Stage::awaitTurnOfWorker(pthread_mutex_t* mutex) {
  if (is_stages_own || is_waiting) {
    return false;
  }
  pthread_mutex_unlock(mutex);
  {
    Lock lock(mutex_);
    awaitTurn(lock, ownLane(lock));
  }
  pthread_mutex_lock(mutex);
  return true;
}

// --- What is done and what is expected ---

std::size_t Stage::serve(std::size_t enter) {
  for (;;) {
    Lock lock(mutex_);
    const uint32_t lane = ownLane(lock);
    awaitTurn(lock, lane);
    const std::size_t at = next_;
    const Event& event = trace_.events[at];
    if (isExpected(event)) {
      differ(lock, at, "the library has nothing to do here");
    }
    if (event.phase == Phase::kLeave && event.partner != enter) {
      differ(lock, at, "the record is not whole: another call ends here");
    }
    consume(lock, lane);
    lock.unlock();
    if (event.phase == Phase::kLeave) {
      return at;
    }
    performRecorded(*this, at);
  }
}

std::size_t Stage::expect(std::size_t point, Phase phase, const Encoder& values) {
  const Trace actual = traceOf(point, phase, values);
  Lock lock(mutex_);
  const uint32_t lane = ownLane(lock);
  awaitTurn(lock, lane);
  const std::size_t at = next_;
  const std::string instead = compare(at, point, phase, actual);
  if (!instead.empty()) {
    differ(lock, at, instead);
  }
  consume(lock, lane);
  return at;
}

int Stage::logLevel() {
  Lock lock(mutex_);
  const uint32_t lane = ownLane(lock);
  const Lane& own = lanes_[lane];
  if (own.next < own.events.size() && trace_.events[own.events[own.next]].point == kLevel) {
    awaitTurn(lock, lane);
    log_level_ = static_cast<int>(account_.integer(next_, "level"));
    consume(lock, lane);
  }
  return log_level_;
}

// --- Differences ---

std::string Stage::around(std::size_t at) const {
  constexpr std::size_t kBefore = 8;
  constexpr std::size_t kAfter = 3;
  std::string text;
  const auto line = [&](std::size_t i, const char* mark) {
    const Event& event = trace_.events[i];
    text += std::string(mark) + account_.time(i) + " " +
            std::to_string(trace_.threads[event.thread].id) + " " + sideName(event.side()) + " " +
            std::string(2 * static_cast<std::size_t>(account_.depth(i)), ' ') +
            (event.phase == Phase::kLeave
                 ? std::string(operationOf(event.row())) + " ends" + account_.result(i)
                 : account_.call(i)) +
            "\n";
  };
  for (std::size_t i = at > kBefore ? at - kBefore : 0; i < at; ++i) {
    line(i, "    ");
  }
  if (at < trace_.events.size()) {
    line(at, "  > ");
  }
  for (std::size_t i = at + 1; i < std::min(at + 1 + kAfter, trace_.events.size()); ++i) {
    line(i, "    ");
  }
  return text;
}

void Stage::differ(Lock& lock, std::size_t at, const std::string& instead) {
  if (!is_over_) {
    is_over_ = true;
    difference_ = around(at) + instead + "\n";
    changed_.notify_all();
  }
  stopHere(lock);
}

}  // namespace trace
