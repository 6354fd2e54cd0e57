// The scripts of page/js, as the build put them into the program.
#ifndef APPS_BROWSER_PAGE_SCRIPTS_H_
#define APPS_BROWSER_PAGE_SCRIPTS_H_

#include <cstddef>
#include <vector>

namespace browser {

struct Script {
  const char* name;  // as errors show it: "vexa:shared.js"
  const char* text;
  size_t size;  // Unit: bytes
};

// In the order in which they run; the first is shared.js.
const std::vector<Script>& scripts();

}  // namespace browser

#endif  // APPS_BROWSER_PAGE_SCRIPTS_H_
