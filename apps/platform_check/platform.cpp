#include "apps/platform_check/platform.h"

#include <dlfcn.h>

#include "apps/platform_check/harness.h"

namespace check {
namespace {

void* library = nullptr;
thread_local const char* call_in_progress = nullptr;

}  // namespace

std::string openPlatform(const std::string& file) {
  // Global, as a browser opens a platform before the media library.
  library = dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
  return library != nullptr ? std::string() : std::string(dlerror());
}

void* findInPlatform(const char* name) { return dlsym(library, name); }

void* requireInPlatform(const char* name) {
  void* const found = findInPlatform(name);
  if (found == nullptr) {
    fail("the platform does not define %s", name);
  }
  return found;
}

CallInProgress::CallInProgress(const char* name) : outer_(std::exchange(call_in_progress, name)) {
  noteCall(name);
}

CallInProgress::~CallInProgress() {
  call_in_progress = outer_;
  noteCall(outer_);
}

}  // namespace check
