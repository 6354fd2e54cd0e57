// What the compiler calls in the engine's sources, which are built with -finstrument-functions:
// each call of a function of the contract and each report is a scheduling point.
#include <dlfcn.h>

#include <cstring>
#include <unordered_map>

#include "tests/explore/races.h"
#include "tests/explore/scheduler.h"

namespace {

struct Function {
  const char* contract = nullptr;  // its name, if it is one of the contract's
  bool reports = false;            // whether it calls back
  bool ends = false;               // whether no callback comes after it
};

const Function& functionAt(void* address) {
  static std::unordered_map<void*, Function> known;
  const auto [entry, fresh] = known.try_emplace(address);
  Dl_info info = {};
  if (fresh && dladdr(address, &info) != 0 && info.dli_sname != nullptr &&
      info.dli_saddr == address) {
    if (strncmp(info.dli_sname, "vexa_", 5) == 0) {
      entry->second.contract = info.dli_sname;
      entry->second.ends = strstr(info.dli_sname, "_destroy") != nullptr;
    }
    entry->second.reports = strstr(info.dli_sname, "Dispatcher7deliver") != nullptr;
  }
  return entry->second;
}

}  // namespace

extern "C" {

void __cyg_profile_func_enter(void* address, void*) {
  const Function& function = functionAt(address);
  explore::Scheduler& scheduler = explore::Scheduler::instance();
  if (function.contract != nullptr) {
    scheduler.engineEntered(function.contract);
  } else if (function.reports && !scheduler.insideEngine()) {
    scheduler.mark("");
  }
}

void __cyg_profile_func_exit(void* address, void*) {
  const Function& function = functionAt(address);
  if (function.contract != nullptr) {
    explore::Scheduler::instance().engineLeft();
  }
  if (function.reports) {
    explore::callbackEnded();
  }
  if (function.ends) {
    explore::callbacksAwaited();
  }
}

}  // extern "C"
