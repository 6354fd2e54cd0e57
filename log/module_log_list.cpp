#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "log/module_log.h"
#include "log/module_log_map.h"

namespace vexa::module_log {
namespace {

static_assert(kMaxModules * (kMaxNameLength + 1) <= kInfoSize, "a full list fits its buffer");

// A copy of a list, cut at kInfoSize - 1 characters and split into its names.
class NameList {
 public:
  explicit NameList(const char* list) : length_(strnlen(list, kInfoSize - 1)) {
    memcpy(text_, list, length_);
    text_[length_] = '\0';
    std::replace(text_, text_ + length_, kSeparator, '\0');
  }

  // Calls `visit(name, length)` for each name that is not empty, until it answers false.
  template <typename Visit>
  void forEach(Visit visit) const {
    for (const char* name = text_; name <= text_ + length_;) {
      const std::size_t length = strlen(name);
      if (length != 0 && !visit(name, length)) {
        return;
      }
      name += length + 1;
    }
  }

 private:
  std::size_t length_;
  char text_[kInfoSize];
};

// Returns the name at which a full list has stopped the rest, or null.
const char* enterNames(const NameList& names, uint32_t level, ModuleSet* set) {
  const char* refused = nullptr;
  names.forEach([&](const char* name, std::size_t length) {
    // Also a name that is present: a full list takes no level but 0.
    if (length <= kMaxNameLength && level != 0 && set->full()) {
      refused = name;
      return false;
    }
    set->enter(name, level);
    return true;
  });
  return refused;
}

void complain(const NameList& names, const char* refused) {
  names.forEach([=](const char* name, std::size_t length) {
    if (length > kMaxNameLength) {
      printf("module:%s set error, length is %zu, out of max length:%d\n", name, length,
             static_cast<int>(kMaxNameLength));
    } else if (name == refused) {
      printf("module:%s set error, module_list map has number:%zu\n", name, kMaxModules);
      return false;
    }
    return true;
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
  const vexa::module_log::NameList names(list);
  // Levels are handed out as int.
  const uint32_t kept = std::min(level, static_cast<unsigned int>(INT_MAX));
  const char* refused = nullptr;
  vexa::module_log::module_map.change(
      [&](ModuleSet& set) { refused = enterNames(names, kept, &set); });
  complain(names, refused);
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
