#include "tests/explore/symbols.h"

#include <execinfo.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

namespace explore {
namespace {

constexpr int kDepth = 12;
constexpr char kBegin = '@';

uintptr_t programBase() {
  static const uintptr_t base = [] {
    uintptr_t found = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* to) {
          *static_cast<uintptr_t*>(to) = info->dlpi_addr;
          return 1;  // the program comes first
        },
        &found);
    return found;
  }();
  return base;
}

// Whether a person who reads a schedule wants to see this file.
bool isInteresting(const std::string& file) {
  for (const char* part : {"/usr/", "tests/explore/sync.h", "tests/explore/shim.h",
                           "tests/explore/scheduler", "tests/explore/explorer",
                           "tests/explore/symbols", "tests/explore/fiber", "base/mutex.h", "??"}) {
    if (file.find(part) != std::string::npos) {
      return false;
    }
  }
  return true;
}

// "vmp/url/vmp_impl.cpp:41" of a longer path: from the first folder of the tree.
std::string shortened(const std::string& file) {
  for (const char* folder :
       {"/vmp/", "/display_source/", "/platform/", "/tests/", "/interface/", "/log/", "/base/"}) {
    const std::size_t at = file.rfind(folder);
    if (at != std::string::npos) {
      return file.substr(at + 1);
    }
  }
  return file;
}

// The place of each address, by one call of addr2line. An inlined call gives several lines; the
// innermost of interest is kept.
std::map<std::string, std::string> placesOf(const std::set<std::string>& addresses) {
  std::map<std::string, std::string> places;
  char list[] = "/tmp/explore-XXXXXX";
  FILE* const file = fdopen(mkstemp(list), "w");
  for (const std::string& address : addresses) {
    fprintf(file, "0x%s\n", address.c_str());
  }
  fclose(file);
  const std::string command =
      "addr2line -aifC -e /proc/" + std::to_string(getpid()) + "/exe <" + list + " 2>/dev/null";
  FILE* const pipe = popen(command.c_str(), "r");
  char line[4096];
  std::string current;
  std::string function;
  while (fgets(line, sizeof(line), pipe) != nullptr) {
    std::string text(line);
    text.resize(text.find_last_not_of('\n') + 1);
    if (text.rfind("0x", 0) == 0) {
      current = text.substr(text.find_first_not_of("0x"));
      function.clear();
    } else if (function.empty()) {
      function = text;
    } else {
      if (isInteresting(text) && places[current].empty()) {
        places[current] = shortened(text.substr(0, text.find(" ("))) + " " +
                          function.substr(0, function.find('('));
      }
      function.clear();
    }
  }
  pclose(pipe);
  unlink(list);
  return places;
}

}  // namespace

std::string placeMark(const void* address) {
  char one[32];
  snprintf(one, sizeof(one), "%c%lx", kBegin,
           static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address) - programBase() - 1));
  return one;
}

std::string callerPlace() {
  void* frames[kDepth];
  const int count = backtrace(frames, kDepth);
  std::string text;
  for (int i = 2; i < count; ++i) {
    text += placeMark(frames[i]);
  }
  return text;
}

std::string withPlaces(const std::string& text) {
  std::set<std::string> addresses;
  for (std::size_t at = 0; (at = text.find(kBegin, at)) != std::string::npos;) {
    const std::size_t end = text.find_first_not_of("0123456789abcdef", at + 1);
    addresses.insert(text.substr(at + 1, end - at - 1));
    at = end;
  }
  const std::map<std::string, std::string> places = placesOf(addresses);
  std::string result;
  bool placed = false;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] != kBegin) {
      placed = false;
      result += text[at++];
      continue;
    }
    const std::size_t end =
        std::min(text.find_first_not_of("0123456789abcdef", at + 1), text.size());
    const auto place = places.find(text.substr(at + 1, end - at - 1));
    if (!placed && place != places.end() && !place->second.empty()) {
      result += place->second;
      placed = true;
    }
    at = end;
  }
  return result;
}

}  // namespace explore
