#include "apps/trace/replay/stage.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "trace/secrets.h"

namespace trace {
namespace {

using Lock = std::unique_lock<std::mutex>;
using std::chrono::milliseconds;

// Nothing has happened for so long: the library does not do what the record has.
constexpr milliseconds kStall{8000};
// A thread that does not come back to the stage may wait for another one inside of the library.
constexpr milliseconds kPatience{60};

constexpr std::size_t kLevel = pointNumber("logging::GetMinLogLevel");

constexpr uint32_t kUnbound = UINT32_MAX;
thread_local uint32_t own_lane = kUnbound;
thread_local bool is_stages_own = false;
thread_local bool is_waiting = false;

bool isExpected(const Event& event) {
  const bool into_library = event.side() == Side::kBrowser || event.side() == Side::kCallback;
  return event.phase == Phase::kSingle || into_library == (event.phase == Phase::kLeave);
}

// "file.cpp:seek:42(0x1234) text": places in a source move; the function and the text don't.
std::string_view withoutPlace(std::string_view line) {
  constexpr std::string_view kTag = "###Vexa Media### ";
  if (line.substr(0, kTag.size()) != kTag) {
    return line;
  }
  const std::string_view rest = line.substr(kTag.size());
  const std::size_t file = rest.find(':');
  return file < rest.find(' ') ? rest.substr(file + 1) : line;
}

// Takes the number after the second colon out of "seek:42 text".
std::string withoutLineNumber(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon > line.find(' ')) {
    return std::string(line);
  }
  std::size_t end = colon + 1;
  while (end < line.size() && line[end] >= '0' && line[end] <= '9') {
    ++end;
  }
  return std::string(line.substr(0, colon)) + std::string(line.substr(end));
}

}  // namespace

Stage* Stage::current_ = nullptr;

Stage::Stage(const Account& account, Pace pace)
    : account_(account), trace_(account.trace()), pace_(pace) {
  current_ = this;
  policy_.kept = {true, true, true, true};  // what stands for a secret is none
  policy_.frames = (trace_.flags & kFramesKept) != 0;
  lanes_.resize(trace_.threads.size());
  bool knows_level = false;
  for (std::size_t i = 0; i < trace_.events.size(); ++i) {
    const Event& event = trace_.events[i];
    if (event.point == trace::pointNumber("guarded memory")) {
      continue;
    }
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
      const bool free = changed_.wait_for(
          lock, kPatience, [&] { return running_ == kNobody || running_ == lane || is_over_; });
      if (is_over_) {
        stopHere(lock);
      }
      static_cast<void>(free);  // else it waits inside of the library, perhaps for this thread
      break;
    }
    changed_.wait(lock);
  }
  is_waiting = false;
  running_ = lane;
}

// The present record is done.
void Stage::consume(Lock& lock, uint32_t lane) {
  ++lanes_[lane].next;
  // Records that take no part.
  do {
    ++next_;
  } while (next_ < trace_.events.size() &&
           trace_.events[next_].point == pointNumber("guarded memory"));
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

std::string Stage::compare(std::size_t at, std::size_t point, Phase phase, const Trace& actual) {
  const Event& event = trace_.events[at];
  if (event.point != point || event.phase != phase) {
    return "instead: " + describe(actual);
  }
  const Values recorded = trace_.valuesOf(event);
  const Values made = actual.valuesOf(actual.events[0]);
  bool same = recorded.size() == made.size();
  if (same && event.side() == Side::kLog) {
    same = sameLine(event, recorded, made);
  } else if (same) {
    std::size_t next = 0;
    const Point& row = event.row();
    if (phase == Phase::kLeave && row.result.kind != kNothing && !recorded.empty()) {
      same = sameValue(row.result, *recorded[0], *made[0], actual);
      next = 1;
    }
    for (std::size_t i = 0; i < row.count() && same && next < recorded.size(); ++i) {
      if (phase == Phase::kEnter || row.params[i].isOut()) {
        same = sameValue(row.params[i], *recorded[next], *made[next], actual);
        ++next;
      }
    }
  }
  return same ? "" : "instead: " + describe(actual);
}

bool Stage::sameLine(const Event& event, const Values& recorded, const Values& actual) {
  if (event.point == kLevel) {
    return recorded[0]->integer == actual[0]->integer;
  }
  const bool is_media = event.row().count() == 1;
  if (!is_media && recorded[2]->integer != actual[2]->integer) {
    return false;  // the severity
  }
  const std::string_view expected = withoutPlace(recorded.back()->bytes);
  const std::string_view made = withoutPlace(actual.back()->bytes);
  return is_media ? objects_.sameText(withoutLineNumber(expected), withoutLineNumber(made))
                  : objects_.sameText(expected, made);
}

bool Stage::sameValue(const Param& param, const Value& recorded, const Value& actual,
                      const Trace& actual_trace) {
  if (recorded.type != actual.type) {
    return false;
  }
  switch (recorded.type) {
    case Value::Type::kNone:
      return true;
    case Value::Type::kInteger:
      return param.kind == kPlayerId ? objects_.sameId(recorded.integer, actual.integer)
                                     : recorded.integer == actual.integer;
    case Value::Type::kReal:
      return recorded.real == actual.real || (std::isnan(recorded.real) && std::isnan(actual.real));
    case Value::Type::kBytes:
      return recorded.isCut() || objects_.sameText(recorded.bytes, actual.bytes) ||
             (isReplacement(recorded.bytes) && isReplacement(actual.bytes));
    case Value::Type::kDigest:
      return objects_.sameFrame(recorded, actual);
    case Value::Type::kAddress:
      return objects_.same(param.kind == kCallbacks ? Class::kPlayer : param.of, recorded.address,
                           actual.address);
    case Value::Type::kGroup: {
      const Values a = trace_.inside(recorded);
      const Values b = actual_trace.inside(actual);
      bool same = a.size() == b.size();
      for (std::size_t i = 0; i < a.size() && same; ++i) {
        same = sameValue(param, *a[i], *b[i], actual_trace);
      }
      return same;
    }
  }
  return false;
}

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

// --- Single records ---

Trace traceOf(std::size_t point, Phase phase, const Encoder& values) {
  std::string bytes(header::kSize + kThreadEntry + chunk::kSize, '\0');
  auto* const base = reinterpret_cast<uint8_t*>(bytes.data());
  memcpy(base, kMagic, sizeof(kMagic));
  store<uint32_t>(base + header::kVersionAt, kVersion);
  store<uint32_t>(base + header::kFirstChunkAt, header::kSize + kThreadEntry);
  store<uint32_t>(base + header::kThreadsAt, 1);
  store<uint32_t>(base + header::kSize, 1);
  uint8_t* const own = base + header::kSize + kThreadEntry;
  store(own + chunk::kMagicAt, kChunkMagic);
  store<uint64_t>(own + chunk::kSequenceAt, 1);
  uint8_t head[4 * kMaxVariable];
  std::size_t size = storeVariable(head, 0);
  size += storeVariable(head + size, 0);
  size += storeVariable(head + size, point << 2 | static_cast<unsigned>(phase));
  uint8_t length[kMaxVariable];
  const std::size_t length_size = storeVariable(length, size + values.size());
  store(own + chunk::kSizeAt, static_cast<uint32_t>(length_size + size + values.size()));
  bytes.append(reinterpret_cast<const char*>(length), length_size);
  bytes.append(reinterpret_cast<const char*>(head), size);
  bytes.append(reinterpret_cast<const char*>(values.data()), values.size());
  return Trace::parse(std::move(bytes));
}

std::string describe(const Trace& trace) {
  const Account account(trace);
  return trace.events[0].phase == Phase::kLeave
             ? std::string(operationOf(trace.events[0].row())) + " ends" + account.result(0)
             : account.call(0);
}

}  // namespace trace
