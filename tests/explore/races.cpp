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
constexpr uint8_t kWholeGranule = 0xF;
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
  bool freed;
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
      cell = {address, all.run, 0, kNobody, 0, 0, false, {}, nullptr, nullptr};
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

constexpr const char* kVerbs[] = {"reads", "writes", "frees"};  // by access

std::string actOf(int fiber, Access access, const void* place) {
  return Scheduler::instance().nameOf(fiber) + " " + kVerbs[static_cast<int>(access)] + " at " +
         placeMark(place);
}

void check(Cell& cell, uint8_t mask, Access access, const void* place) {
  const Scheduler& scheduler = Scheduler::instance();
  const int self = scheduler.current();
  const Clock& clock = scheduler.clock();
  const bool writes = access != Access::kRead;
  if (cell.writer != kNobody && (cell.write_mask & mask) != 0) {
    const auto writer = static_cast<uint8_t>(cell.writer);
    const Access before = cell.freed ? Access::kFree : Access::kWrite;
    if (cell.writer != self && cell.write_clock > clock[writer]) {
      found("data race", actOf(self, access, place) + " what " +
                             actOf(cell.writer, before, cell.write_place) +
                             ", and nothing orders the two");
    }
    if (cell.freed) {
      found("use of freed memory",
            actOf(self, access, place) + " after " + actOf(cell.writer, before, cell.write_place));
    }
  }
  if (writes && (cell.read_mask & mask) != 0) {
    for (int other = 0; other < kMostFibers; ++other) {
      const auto i = static_cast<std::size_t>(other);
      if (other != self && cell.read_clock[i] > clock[i]) {
        found("data race", actOf(self, access, place) + " what " +
                               actOf(other, Access::kRead, cell.read_place) +
                               ", and nothing orders the two");
      }
    }
  }
  const uint32_t now = clock[static_cast<std::size_t>(self)];
  if (writes) {
    cell.write_mask = cell.writer == self ? cell.write_mask | mask : mask;
    cell.writer = static_cast<int8_t>(self);
    cell.write_clock = now;
    cell.write_place = place;
    cell.freed = access == Access::kFree;
  } else {
    cell.read_mask |= mask;
    cell.read_clock[static_cast<std::size_t>(self)] = now;
    cell.read_place = place;
  }
}

// The bits of the granule's bytes that lie in [first, end).
uint8_t maskOf(uintptr_t granule, uintptr_t first, uintptr_t end) {
  uint8_t mask = 0;
  for (std::size_t byte = 0; byte < kGranule; ++byte) {
    const bool touched = granule + byte >= first && granule + byte < end;
    mask = static_cast<uint8_t>(mask | (touched ? 1U << byte : 0U));
  }
  return mask;
}

// Calls `action` for the granules of the memory that have cells.
template <typename Action>
void forEachCell(const void* address, std::size_t size, Action action) {
  const auto first = reinterpret_cast<uintptr_t>(address) / kGranule * kGranule;
  const uintptr_t end = reinterpret_cast<uintptr_t>(address) + size;
  for (uintptr_t line = first / kLine * kLine; line < end; line += kLine) {
    if (!shadow().lines[lineOf(line)]) {
      continue;
    }
    for (uintptr_t at = std::max(first, line); at < std::min(end, line + kLine); at += kGranule) {
      if (Cell* const cell = cellAt(at, false)) {
        action(*cell);
      }
    }
  }
}

void join(Clock& to, const Clock& from) {
  for (std::size_t i = 0; i < kMostFibers; ++i) {
    to[i] = std::max(to[i], from[i]);
  }
}

}  // namespace

void watch(bool on) { watching = on; }

void accessed(const void* address, std::size_t size, Access access, const void* place) {
  const Watch watch;
  if (!watch || Scheduler::instance().isOwn(address)) {
    return;
  }
  const auto first = reinterpret_cast<uintptr_t>(address);
  for (uintptr_t at = first / kGranule * kGranule; at < first + size; at += kGranule) {
    if (Cell* const cell = cellAt(at, true)) {
      check(*cell, maskOf(at, first, first + size), access, place);
    }
  }
}

void accessedInLibrary(const void* address, std::size_t size, Access access, const void* place) {
  const Watch watch;
  if (!watch || Scheduler::instance().isOwn(address)) {
    return;
  }
  forEachCell(address, size, [&](Cell& cell) {
    if (!cell.freed && (cell.writer != kNobody || cell.read_mask != 0)) {
      check(cell, kWholeGranule, access, place);
    }
  });
}

void allocated(const void* address, std::size_t size) {
  if (const Watch watch; watch) {
    forEachCell(address, size, [](Cell& cell) {
      cell.writer = kNobody;
      cell.read_mask = 0;
      cell.read_clock = {};
      cell.freed = false;
    });
  }
}

void freed(const void* address, std::size_t size, const void* place) {
  if (const Watch watch; watch) {
    forEachCell(address, size,
                [&](Cell& cell) { check(cell, kWholeGranule, Access::kFree, place); });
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
