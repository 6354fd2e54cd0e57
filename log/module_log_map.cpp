#include "log/module_log_map.h"

#include <sched.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

namespace vexa::module_log {
namespace {

// The packing of a name's last word counts on it.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

template <typename Value>
Value load(const char* bytes) {
  Value value;
  memcpy(&value, bytes, sizeof(value));
  return value;
}

// The last `count` characters of a name, fewer than fill a word, as its low bytes. In halves: a
// copy of `count` bytes into a word costs more than all of this.
ModuleName::Word loadRest(const char* text, std::size_t count) {
  uint64_t word = 0;
  int shift = 0;
  if ((count & sizeof(uint32_t)) != 0) {
    word = load<uint32_t>(text);
    text += sizeof(uint32_t);
    shift = 32;
  }
  if ((count & sizeof(uint16_t)) != 0) {
    word |= static_cast<uint64_t>(load<uint16_t>(text)) << shift;
    text += sizeof(uint16_t);
    shift += 16;
  }
  if ((count & 1) != 0) {
    word |= static_cast<uint64_t>(static_cast<unsigned char>(*text)) << shift;
  }
  return static_cast<ModuleName::Word>(word);
}

}  // namespace

ModuleMap module_map;

// Inlined, a look-up keeps the words in registers.
[[gnu::always_inline]] inline bool ModuleName::assign(const char* text) {
  std::size_t left = strnlen(text, kMaxNameLength + 1);
  if (left == 0 || left > kMaxNameLength) {
    return false;
  }
  words_ = {};
  Word* word = words_.data();
  for (; left >= sizeof(Word); left -= sizeof(Word), text += sizeof(Word)) {
    *word++ = load<Word>(text);
  }
  if (left != 0) {
    *word = loadRest(text, left);
  }
  return true;
}

std::size_t ModuleName::copyTo(char* out) const {
  const auto* const text = reinterpret_cast<const char*>(words_.data());
  const std::size_t length = strnlen(text, kMaxNameLength);
  memcpy(out, text, length);
  return length;
}

bool ModuleSet::enter(const char* text, uint32_t level) {
  ModuleName name;
  return name.assign(text) && enter(name, level);
}

bool ModuleSet::enter(const ModuleName& name, uint32_t level) {
  Entry* const last = entries_.data() + size_;
  Entry* const place =
      std::lower_bound(entries_.data(), last, name,
                       [](const Entry& entry, const ModuleName& key) { return entry.name < key; });
  if (place != last && place->name == name) {
    place->level = level;
    return true;
  }
  if (full()) {
    return false;
  }
  std::move_backward(place, last, last + 1);
  *place = {name, level};
  ++size_;
  return true;
}

bool ModuleMap::Cell::holds(const ModuleName& other) const {
  Word difference = 0;
#pragma GCC unroll 8
  for (std::size_t i = 0; i < name.size(); ++i) {
    difference |= name[i].load(std::memory_order_acquire) ^ other.words()[i];
  }
  return difference == 0;
}

// The products of the sum don't wait for each other; the last one carries all bits to the top.
std::size_t ModuleMap::home(const ModuleName& name) {
  constexpr uint64_t kOdd[] = {0x9E3779B97F4A7C15, 0xC2B2AE3D27D4EB4F, 0x165667B19E3779F9,
                               0xD6E8FEB86659FD93, 0xA0761D6478BD642F, 0xE7037ED1A0B428DB,
                               0x8EBC6AF09C88C6E3, 0x589965CC75374CC3};
  static_assert(std::size(kOdd) >= ModuleName::kWords);
  constexpr int kBits = sizeof(Word) * CHAR_BIT;
  Word hash = 0;
  for (std::size_t i = 0; i < ModuleName::kWords; ++i) {
    hash += name.words()[i] * static_cast<Word>(kOdd[i]);
  }
  hash = (hash ^ (hash >> (kBits / 2))) * static_cast<Word>(kOdd[0]);
  return static_cast<std::size_t>(hash >> (kBits - kHomeBits));
}

const ModuleMap::Cell* ModuleMap::Table::find(const ModuleName& name, std::size_t index) const {
  // Counted: a table that is being filled again need not have an empty cell.
  for (std::size_t probe = 0; probe < kCells; ++probe) {
    const Cell& cell = cells[index];
    if (cell.holds(name)) {
      return &cell;
    }
    if (cell.name[0].load(std::memory_order_acquire) == 0) {
      return nullptr;
    }
    index = (index + 1) % kCells;
  }
  return nullptr;
}

ModuleSet ModuleMap::Table::copy() const {
  ModuleSet set;
  for (const Cell& cell : cells) {
    ModuleName name;
    for (std::size_t i = 0; i < cell.name.size(); ++i) {
      name.setWord(i, cell.name[i].load(std::memory_order_acquire));
    }
    if (name.words()[0] != 0) {
      set.enter(name, cell.level.load(std::memory_order_acquire));
    }
  }
  return set;
}

void ModuleMap::Table::fill(const ModuleSet& set) {
  for (Cell& cell : cells) {
    cell.name[0].store(0, std::memory_order_release);
  }
  for (const ModuleSet::Entry& entry : set) {
    std::size_t index = home(entry.name);
    while (cells[index].name[0].load(std::memory_order_relaxed) != 0) {
      index = (index + 1) % kCells;
    }
    Cell& cell = cells[index];
    for (std::size_t i = 0; i < cell.name.size(); ++i) {
      cell.name[i].store(entry.name.words()[i], std::memory_order_release);
    }
    cell.level.store(entry.level, std::memory_order_release);
  }
}

bool ModuleMap::find(const char* text, uint32_t* level) const {
  ModuleName name;
  if (!name.assign(text)) {
    return false;
  }
  const std::size_t index = home(name);
  for (uint64_t seen = current_.load(std::memory_order_acquire);;) {
    const Cell* const cell = tables_[tableOf(seen)].find(name, index);
    const uint32_t found = cell != nullptr ? cell->level.load(std::memory_order_acquire) : 0;
    const uint64_t now = current_.load(std::memory_order_acquire);
    if (now == seen) {
      if (cell != nullptr) {
        *level = found;
      }
      return cell != nullptr;
    }
    seen = now;
  }
}

ModuleSet ModuleMap::read() const {
  uint64_t seen = 0;
  return read(&seen);
}

ModuleSet ModuleMap::read(uint64_t* seen) const {
  *seen = current_.load(std::memory_order_acquire);
  for (;;) {
    const ModuleSet set = tables_[tableOf(*seen)].copy();
    const uint64_t now = current_.load(std::memory_order_acquire);
    if (now == *seen) {
      return set;
    }
    *seen = now;
  }
}

bool ModuleMap::replace(uint64_t seen, const ModuleSet& set) {
  const std::size_t fresh = takeTable();
  tables_[fresh].fill(set);
  const uint64_t next = (seen / kTables + 1) * kTables + fresh;
  const std::size_t old = tableOf(seen);
  const bool replaced = current_.compare_exchange_strong(seen, next, std::memory_order_acq_rel);
  giveBack(replaced ? old : fresh);
  return replaced;
}

std::size_t ModuleMap::takeTable() {
  for (;;) {
    for (std::size_t table = 1; table < kTables; ++table) {
      const uint32_t bit = 1U << table;
      if ((taken_.fetch_or(bit, std::memory_order_acquire) & bit) == 0) {
        return table;
      }
    }
    sched_yield();  // as many threads as there are tables are changing the list at once
  }
}

}  // namespace vexa::module_log
