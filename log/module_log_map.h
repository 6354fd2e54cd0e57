// The list of modules and levels, made for readers that never wait.
#ifndef LOG_MODULE_LOG_MAP_H_
#define LOG_MODULE_LOG_MAP_H_

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "log/module_log_protocol.h"

namespace vexa::module_log {

// A module's name, filled with zeros after its last character and compared in words.
class ModuleName {
 public:
  using Word = std::uintptr_t;
  static constexpr std::size_t kWords = kMaxNameLength / sizeof(Word);

  // Takes `length` characters. False for none and for more than kMaxNameLength.
  bool assign(const char* text, std::size_t length);

  // Writes the characters, without a terminator, and returns their number.
  std::size_t copyTo(char* out) const;

  const std::array<Word, kWords>& words() const { return words_; }
  void setWord(std::size_t index, Word word) { words_[index] = word; }

  // Differs for nearly all names that differ.
  Word digest() const {
    Word digest = 0;
    for (const Word word : words_) {
      digest ^= word;
    }
    return digest;
  }

  bool operator==(const ModuleName& other) const { return words_ == other.words_; }
  bool operator<(const ModuleName& other) const {
    return memcmp(words_.data(), other.words_.data(), kMaxNameLength) < 0;
  }

 private:
  std::array<Word, kWords> words_{};
};

// A list as a plain value, sorted by name. Writers work on it and readers of the whole list get it.
class ModuleSet {
 public:
  struct Entry {
    ModuleName name;
    uint32_t level;
  };

  bool full() const { return size_ == kMaxModules; }
  std::size_t size() const { return size_; }
  const Entry* begin() const { return entries_.data(); }
  const Entry* end() const { return entries_.data() + size_; }

  // Enters the name or changes its level. False, and nothing changed, for a new name when full.
  bool enter(const ModuleName& name, uint32_t level);
  void clear() { size_ = 0; }

 private:
  std::array<Entry, kMaxModules> entries_{};
  std::size_t size_ = 0;
};

// The list shared by all threads.
//
// There are a few tables; one is current, and `current_` says which. A writer fills a table that
// nobody else has taken and makes it the current one, if the list is still the one it started from.
// A reader looks into the current table and then makes sure that it still is: a table is filled
// again only after it has ceased to be current. So no thread waits for a reader, no reader waits
// for a writer however long that one is held up, and nothing is ever freed. Table 0 is the empty
// list that a process starts with; it is never filled.
//
// Every word of a table is an atomic, stored with release and loaded with acquire: a reader that
// meets a word of a later filling also sees that `current_` has moved on.
//
// All zero at load and never destroyed: usable before main and during exit. A fork in the middle of
// a change leaves the child with one table less.
class ModuleMap {
 public:
  // False, and `level` unchanged, for a text that is not a name in the list.
  bool find(const char* text, uint32_t* level) const;

  ModuleSet read() const;

  // Replaces the list by what `edit(ModuleSet&)` makes of it. `edit` runs again, on a fresh copy,
  // when another thread's change came first.
  template <typename Edit>
  void change(Edit edit) {
    for (;;) {
      uint64_t seen = 0;
      ModuleSet set = read(&seen);
      edit(set);
      if (replace(seen, set)) {
        return;
      }
    }
  }

 private:
  static constexpr std::size_t kTables = 8;

  using Word = ModuleName::Word;
  struct Cell {
    std::array<std::atomic<Word>, ModuleName::kWords> name;
    std::atomic<uint32_t> level;

    bool holds(const ModuleName& other) const;
  };
  // The names in their order, searched one by one by their digests: with twenty of them a hash
  // table gains nothing that a formatted line would notice.
  struct Table {
    std::atomic<std::size_t> size;
    std::array<std::atomic<Word>, kMaxModules> digests;
    std::array<Cell, kMaxModules> cells;

    const Cell* find(const ModuleName& name) const;
    ModuleSet copy() const;
    void fill(const ModuleSet& set);
  };
  static_assert(std::atomic<Word>::is_always_lock_free);
  static_assert(std::atomic<uint64_t>::is_always_lock_free);

  static std::size_t tableOf(uint64_t current) { return current % kTables; }

  ModuleSet read(uint64_t* seen) const;
  bool replace(uint64_t seen, const ModuleSet& set);
  std::size_t takeTable();
  void giveBack(std::size_t table) { taken_.fetch_and(~(1U << table), std::memory_order_release); }

  std::atomic<uint64_t> current_{0};  // number of changes * kTables + index of the table
  std::atomic<uint32_t> taken_{0};    // a bit a table: current, or being filled
  std::array<Table, kTables> tables_{};
};

// The process's list.
extern ModuleMap module_map;

}  // namespace vexa::module_log

#endif  // LOG_MODULE_LOG_MAP_H_
