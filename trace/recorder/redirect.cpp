#include "trace/recorder/redirect.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

#include "trace/recorder/symbols.h"

namespace trace {
namespace {

// What lies after the table's end is copied and never called; the address sanitizer would mind.
__attribute__((no_sanitize("address"))) void copySlots(const Slot* from, std::size_t count,
                                                       Slot* to) {
  for (std::size_t i = 0; i < count; ++i) {
    to[i] = from[i];
  }
}

Redirected* copyOf(const Slot* original, const Slot* hooks, std::size_t count) {
  auto* const table = new Redirected{};
  table->original = original;
  memcpy(table->before, reinterpret_cast<const void* const*>(original) - 2, sizeof(table->before));
  const Module module = moduleOf(original);
  const std::size_t room = (module.end - reinterpret_cast<uintptr_t>(original)) / sizeof(Slot);
  copySlots(original, std::min(kMaxSlots, room), table->slots);
  for (std::size_t i = 0; i < count; ++i) {
    table->slots[i] = hooks[i] != nullptr ? hooks[i] : table->slots[i];
  }
  return table;
}

}  // namespace

void redirect(void* object, const Slot* hooks, std::size_t count) {
  static std::mutex& mutex = *new std::mutex();
  static auto& tables = *new std::map<const Slot*, Redirected*>();
  auto* const place = static_cast<const Slot**>(object);
  const Slot* const current = __atomic_load_n(place, __ATOMIC_RELAXED);
  const std::lock_guard<std::mutex> lock(mutex);
  for (const auto& [original, table] : tables) {
    if (current == table->slots) {
      return;
    }
  }
  Redirected*& table = tables[current];
  if (table == nullptr) {
    table = copyOf(current, hooks, count);
  }
  __atomic_store_n(place, static_cast<const Slot*>(table->slots), __ATOMIC_RELAXED);
}

}  // namespace trace
