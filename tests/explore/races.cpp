#include "tests/explore/races.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "tests/explore/scheduler.h"
#include "tests/explore/symbols.h"

namespace explore {
namespace {

constexpr std::size_t kGranule = 4;
constexpr std::size_t kCells = std::size_t{1} << 13;
constexpr std::size_t kLine = 256;

// The last accesses to one granule. Bytes of it that other threads use are apart by the masks.
struct Cell {
  uintptr_t address;
  uint64_t run;
  uint32_t write_clock;
  int8_t writer;  // kNobody: none
  uint8_t write_mask;
  uint8_t read_mask;
  std::array<uint32_t, kMostFibers> read_clock;
  const void* write_place;
  const void* read_place;
};

struct Shadow {
  std::vector<Cell> cells = std::vector<Cell>(kCells);
  std::vector<bool> lines = std::vector<bool>(kCells);  // those that may have cells
  std::unordered_map<const void*, Clock> atomics;
  Clock callbacks = {};
  uint64_t run = 0;
};

// Never destroyed: memory is freed until the very end.
Shadow& shadow() {
  static Shadow& instance = *new Shadow();
  const uint64_t run = Scheduler::instance().runNumber();
  if (instance.run != run) {
    instance.run = run;
    std::fill(instance.lines.begin(), instance.lines.end(), false);
    instance.atomics.clear();
    instance.callbacks = {};
  }
  return instance;
}

std::size_t lineOf(uintptr_t address) { return address / kLine * 0x9E3779B1U % kCells; }

// The cell of a granule; `makes`: a new one, if there is none. A full table forgets.
Cell* cellAt(uintptr_t address, bool makes) {
  Shadow& all = shadow();
  std::size_t at = (address / kGranule * 0x9E3779B97F4A7C15U >> 40) % kCells;
  for (int tries = 0; tries < 64; ++tries, at = (at + 1) % kCells) {
    Cell& cell = all.cells[at];
    if (cell.run == all.run && cell.address == address) {
      return &cell;
    }
    if (cell.run != all.run) {
      if (!makes) {
        return nullptr;
      }
      cell = {address, all.run, 0, kNobody, 0, 0, {}, nullptr, nullptr};
      all.lines[lineOf(address)] = true;
      return &cell;
    }
  }
  return nullptr;
}

// The detector's own memory, and that of the explorer between two runs, are nobody's matter.
bool watching = false;

class Watch {
 public:
  Watch() : on_(isOn()) { busy = true; }
  ~Watch() { busy = outer_; }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;
  explicit operator bool() const { return on_; }

 private:
  static bool isOn() { return watching && !busy; }
  static bool busy;
  const bool outer_ = busy;
  const bool on_;
};
bool Watch::busy = false;

[[noreturn]] void report(const char* now, const void* place, const char* before, int fiber,
                         const void* other_place) {
  Scheduler& scheduler = Scheduler::instance();
  found("data race", scheduler.nameOf(scheduler.current()) + " " + now + " at " + placeMark(place) +
                         " what " + scheduler.nameOf(fiber) + " " + before + " at " +
                         placeMark(other_place) + ", and nothing orders the two");
}

void check(Cell& cell, uint8_t mask, bool writes, const void* place) {
  const Scheduler& scheduler = Scheduler::instance();
  const int self = scheduler.current();
  const Clock& clock = scheduler.clock();
  const char* const verb = writes ? "writes" : "reads";
  if (cell.writer != kNobody && cell.writer != self && (cell.write_mask & mask) != 0 &&
      cell.write_clock > clock[static_cast<std::size_t>(cell.writer)]) {
    report(verb, place, "writes", cell.writer, cell.write_place);
  }
  if (writes && (cell.read_mask & mask) != 0) {
    for (int other = 0; other < kMostFibers; ++other) {
      const auto i = static_cast<std::size_t>(other);
      if (other != self && cell.read_clock[i] > clock[i]) {
        report(verb, place, "reads", other, cell.read_place);
      }
    }
  }
  const uint32_t now = clock[static_cast<std::size_t>(self)];
  if (writes) {
    cell.write_mask = cell.writer == self ? cell.write_mask | mask : mask;
    cell.writer = static_cast<int8_t>(self);
    cell.write_clock = now;
    cell.write_place = place;
  } else {
    cell.read_mask |= mask;
    cell.read_clock[static_cast<std::size_t>(self)] = now;
    cell.read_place = place;
  }
}

void join(Clock& to, const Clock& from) {
  for (std::size_t i = 0; i < kMostFibers; ++i) {
    to[i] = std::max(to[i], from[i]);
  }
}

}  // namespace

void watch(bool on) { watching = on; }

void accessed(const void* address, std::size_t size, bool writes, const void* place) {
  const Watch watch;
  if (!watch || Scheduler::instance().isOwn(address)) {
    return;
  }
  const auto first = reinterpret_cast<uintptr_t>(address);
  for (uintptr_t at = first / kGranule * kGranule; at < first + size; at += kGranule) {
    uint8_t mask = 0;
    for (std::size_t byte = 0; byte < kGranule; ++byte) {
      const bool touched = at + byte >= first && at + byte < first + size;
      mask = static_cast<uint8_t>(mask | (touched ? 1U << byte : 0U));
    }
    if (Cell* const cell = cellAt(at, true)) {
      check(*cell, mask, writes, place);
    }
  }
}

void forgotten(const void* address, std::size_t size) {
  const Watch watch;
  if (!watch) {
    return;
  }
  const auto first = reinterpret_cast<uintptr_t>(address) / kGranule * kGranule;
  const uintptr_t end = reinterpret_cast<uintptr_t>(address) + size;
  for (uintptr_t line = first / kLine * kLine; line < end; line += kLine) {
    if (!shadow().lines[lineOf(line)]) {
      continue;
    }
    for (uintptr_t at = std::max(first, line); at < std::min(end, line + kLine); at += kGranule) {
      if (Cell* const cell = cellAt(at, false)) {
        cell->writer = kNobody;
        cell->read_mask = 0;
        cell->read_clock = {};
      }
    }
  }
}

void synchronised(const void* address) {
  if (const Watch watch; watch) {
    Scheduler& scheduler = Scheduler::instance();
    Clock& released = shadow().atomics[address];
    scheduler.acquire(released);
    scheduler.release(released);
  }
}

void callbackEnded() {
  if (const Watch watch; watch) {
    Clock ended = shadow().callbacks;
    Scheduler::instance().release(ended);
    join(shadow().callbacks, ended);
  }
}

void callbacksAwaited() {
  if (const Watch watch; watch) {
    Scheduler::instance().acquire(shadow().callbacks);
  }
}

}  // namespace explore
