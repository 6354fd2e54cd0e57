#include "trace/recorder/watched.h"

#include "trace/module.h"

namespace trace {
namespace {

// A sanitizer is to find the browser's mistake in the call that follows, and not here.
__attribute__((no_sanitize("address", "thread"))) const void* firstWord(const void* address) {
  return *static_cast<const void* const volatile*>(address);
}

}  // namespace

Watched::Watched(const void* object) : object_(object), table_(firstWord(object)) {}

void Watched::renew() { table_.store(firstWord(object_), std::memory_order_relaxed); }

bool Watched::isThere() {
  const void* const table = firstWord(object_);
  if (table == table_.load(std::memory_order_relaxed)) {
    return true;
  }
  if (moduleOf(table).end == 0) {
    return false;
  }
  table_.store(table, std::memory_order_relaxed);
  return true;
}

}  // namespace trace
