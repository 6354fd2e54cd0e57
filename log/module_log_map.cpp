#include "log/module_log_map.h"

#include <sched.h>

#include <algorithm>
#include <cstring>

namespace vexa::module_log {

ModuleMap module_map;

bool ModuleName::assign(const char* text, std::size_t length) {
  if (length == 0 || length > kMaxNameLength) {
    return false;
  }
  words_ = {};
  memcpy(words_.data(), text, length);
  return true;
}

std::size_t ModuleName::copyTo(char* out) const {
  const auto* const text = reinterpret_cast<const char*>(words_.data());
  const std::size_t length = strnlen(text, kMaxNameLength);
  memcpy(out, text, length);
  return length;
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
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i].load(std::memory_order_acquire) != other.words()[i]) {
      return false;
    }
  }
  return true;
}

const ModuleMap::Cell* ModuleMap::Table::find(const ModuleName& name) const {
  const Word digest = name.digest();
  const std::size_t count = size.load(std::memory_order_acquire);
  for (std::size_t i = 0; i < count; ++i) {
    if (digests[i].load(std::memory_order_acquire) == digest && cells[i].holds(name)) {
      return &cells[i];
    }
  }
  return nullptr;
}

ModuleSet ModuleMap::Table::copy() const {
  ModuleSet set;
  const std::size_t count = size.load(std::memory_order_acquire);
  for (std::size_t i = 0; i < count; ++i) {
    ModuleName name;
    for (std::size_t word = 0; word < ModuleName::kWords; ++word) {
      name.setWord(word, cells[i].name[word].load(std::memory_order_acquire));
    }
    set.enter(name, cells[i].level.load(std::memory_order_acquire));
  }
  return set;
}

void ModuleMap::Table::fill(const ModuleSet& set) {
  std::size_t count = 0;
  for (const ModuleSet::Entry& entry : set) {
    digests[count].store(entry.name.digest(), std::memory_order_release);
    Cell& cell = cells[count++];
    for (std::size_t i = 0; i < cell.name.size(); ++i) {
      cell.name[i].store(entry.name.words()[i], std::memory_order_release);
    }
    cell.level.store(entry.level, std::memory_order_release);
  }
  size.store(count, std::memory_order_release);
}

bool ModuleMap::find(const char* text, uint32_t* level) const {
  ModuleName name;
  if (!name.assign(text, strnlen(text, kMaxNameLength + 1))) {
    return false;
  }
  for (uint64_t seen = current_.load(std::memory_order_acquire);;) {
    const Cell* const cell = tables_[tableOf(seen)].find(name);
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
