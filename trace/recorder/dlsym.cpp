// A browser that opens the library looks its functions up by name: it gets the recorder's.
//
// The loader reads RTLD_NEXT relative to its caller, which it knows by the return address. Every
// request that is not for the recorder therefore leaves by a jump: this file is compiled so that
// the last call of a function is one.
#include <dlfcn.h>

#include <atomic>

#include "trace/recorder/symbols.h"

namespace {

using Dlsym = void* (*)(void*, const char*) noexcept;  // a call that may throw is no jump

constexpr const char* kVersions[] = {"GLIBC_2.34", "GLIBC_2.2.5", "GLIBC_2.4", "GLIBC_2.17"};

// By its version, which finds the loader's without asking this function.
Dlsym loaders() {
  static std::atomic<Dlsym> found{nullptr};
  Dlsym function = found.load(std::memory_order_relaxed);
  if (function != nullptr) {
    return function;
  }
  for (const char* const version : kVersions) {
    void* const address = dlvsym(RTLD_NEXT, "dlsym", version);
    if (address != nullptr) {
      function = reinterpret_cast<Dlsym>(address);
      break;
    }
  }
  found.store(function, std::memory_order_relaxed);
  return function;
}

// A sanitizer looks up the C library's functions before it can stand in front of them: none of them
// is called here.
bool isSame(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

const trace::Export* findExport(const char* symbol) {
  const trace::Export* const* each = trace::kExports;
  while (*each != nullptr && !isSame(symbol, (*each)->symbol)) {
    ++each;
  }
  return *each;
}

}  // namespace

namespace trace {

void* plainDlsym(void* handle, const char* symbol) { return loaders()(handle, symbol); }

}  // namespace trace

extern "C" __attribute__((visibility("default"))) void* dlsym(
    void* __restrict handle, const char* __restrict symbol) noexcept {
  const trace::Export* const known = findExport(symbol);
  if (known == nullptr) {
    return loaders()(handle, symbol);
  }
  void* const found = loaders()(handle, symbol);
  if (found == nullptr || found == known->own) {
    return found;
  }
  known->real->set(found);
  return known->own;
}
