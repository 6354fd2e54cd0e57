#include "trace/recorder/symbols.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace trace {
namespace {

std::mutex find_mutex;
std::atomic<uintptr_t> library_begin{0};
std::atomic<uintptr_t> library_end{0};

int collectName(dl_phdr_info* info, std::size_t, void* data) {
  static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
  return 0;
}

bool isOwn(const void* address) {
  static const Module own = moduleOf(reinterpret_cast<const void*>(&isOwn));
  return own.holds(address);
}

// A platform that only the library's own dependencies reach is in no scope of ours: every loaded
// object is asked.
void* findAnywhere(const char* symbol) {
  std::vector<std::string> names;
  dl_iterate_phdr(&collectName, &names);
  for (const std::string& name : names) {
    void* const handle = dlopen(name.empty() ? nullptr : name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) {
      continue;
    }
    void* const address = plainDlsym(handle, symbol);
    dlclose(handle);
    if (address != nullptr && !isOwn(address)) {
      return address;
    }
  }
  return nullptr;
}

}  // namespace

void RealFunction::set(void* address) {
  const std::lock_guard<std::mutex> lock(find_mutex);
  if (address_.load(std::memory_order_relaxed) == nullptr) {
    module_ = moduleOf(address);
    if (of_library_) {
      library_begin.store(module_.begin, std::memory_order_relaxed);
      library_end.store(module_.end, std::memory_order_relaxed);
    }
    address_.store(address, std::memory_order_release);
  }
}

void* RealFunction::find() {
  void* address = plainDlsym(RTLD_NEXT, symbol_);
  if (address == nullptr || isOwn(address)) {
    address = findAnywhere(symbol_);
  }
  if (address == nullptr) {
    fprintf(stderr, "vexa-trace: nothing provides %s\n", symbol_);
    return nullptr;
  }
  set(address);
  return address_.load(std::memory_order_acquire);
}

bool isFromLibrary(const void* address) {
  const auto place = reinterpret_cast<uintptr_t>(address);
  return place >= library_begin.load(std::memory_order_relaxed) &&
         place < library_end.load(std::memory_order_relaxed);
}

}  // namespace trace
