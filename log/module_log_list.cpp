#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <string_view>

#include "log/module_log.h"
#include "log/module_log_map.h"

namespace vexa::module_log {
namespace {

static_assert(kMaxModules * (kMaxNameLength + 1) <= kInfoSize, "a full list fits its buffer");

// Calls `visit(name)` for each name of a list that is not empty, until it returns false.
template <typename Visit>
void forEachName(std::string_view list, Visit visit) {
  while (!list.empty()) {
    const std::string_view name = list.substr(0, list.find(kSeparator));
    if (!name.empty() && !visit(name)) {
      return;
    }
    list.remove_prefix(std::min(name.size() + 1, list.size()));
  }
}

// Returns the name at which a full list has stopped the rest, or an empty text.
std::string_view enterNames(std::string_view list, uint32_t level, ModuleSet* set) {
  std::string_view refused;
  forEachName(list, [&](std::string_view text) {
    ModuleName name;
    if (!name.assign(text.data(), text.size())) {
      return true;
    }
    // Also a name that is present: a full list takes no level but 0.
    if (level != 0 && set->full()) {
      refused = text;
      return false;
    }
    set->enter(name, level);
    return true;
  });
  return refused;
}

// Prints one line for each name that was not taken, up to the one that stopped the rest.
void reportRefusals(std::string_view list, std::string_view refused) {
  forEachName(list, [=](std::string_view name) {
    if (name.size() > kMaxNameLength) {
      printf("module:%s set error, length is %zu, out of max length:%d\n",
             std::string(name).c_str(), name.size(), static_cast<int>(kMaxNameLength));
      return true;
    }
    if (name.data() != refused.data()) {
      return true;
    }
    printf("module:%s set error, module_list map has number:%zu\n", std::string(name).c_str(),
           kMaxModules);
    return false;
  });
}

}  // namespace
}  // namespace vexa::module_log

using vexa::module_log::ModuleSet;

extern "C" {

int insert_modules_list(const char* list, unsigned int level) {
  if (list == nullptr) {
    return -1;
  }
  // Levels are handed out as int.
  const uint32_t kept = std::min(level, static_cast<unsigned int>(INT_MAX));
  std::string_view refused;
  vexa::module_log::module_map.change(
      [&](ModuleSet& set) { refused = vexa::module_log::enterNames(list, kept, &set); });
  vexa::module_log::reportRefusals(list, refused);
  return 0;
}

int get_modules_list(char* out) {
  if (out == nullptr) {
    return -1;
  }
  const ModuleSet set = vexa::module_log::module_map.read();
  char* end = out;
  for (const ModuleSet::Entry& entry : set) {
    if (end != out) {
      *end++ = vexa::module_log::kSeparator;
    }
    end += entry.name.copyTo(end);
  }
  if (end != out) {
    *end = '\0';
  }
  return static_cast<int>(set.size());
}

int clear_modules_list() {
  vexa::module_log::module_map.change([](ModuleSet& set) { set.clear(); });
  return 0;
}

}  // extern "C"
