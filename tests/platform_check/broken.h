// A simulated platform that breaks its contract, one rule at a time, for tests of the program that
// checks platforms.
//
// The library defines functions of the contract before the simulator does and passes calls on to
// it. VEXA_SIM_FAULT names the rule to break, as `vexa-platform-check --list` does, where there are
// several ways with one after a slash; an unknown or empty name breaks nothing.
#ifndef TESTS_PLATFORM_CHECK_BROKEN_H_
#define TESTS_PLATFORM_CHECK_BROKEN_H_

#include <dlfcn.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/sim/sim.h"

namespace broken {

bool breaks(const std::string& rule);

// `result`, or success where the engine has refused and `rule` is broken.
inline int agree(const char* rule, int result) { return breaks(rule) ? 0 : result; }

// Keeps a pointer that the contract says to copy from, if `rule` is broken; `touchKept` reads it.
void keep(const char* rule, const void* pointer);
void touchKept();

// Runs `late` on a thread of its own after some time.
void later(std::chrono::milliseconds time, std::function<void()> late);

// Where the picture of the simulated screen is; the rest of it is black. `rule` is the one about
// rectangles, of the engine that asks.
void show(const VexaRect& rect, const std::string& rule);

// Whether there is a picture at all, and whether it moves.
void setVisible(bool is_visible);
void setMoving(bool is_moving);

// Requests `url` as an engine would, by way of `proxy` unless that is empty. Other schemes than
// http: nothing happens.
void fetch(const std::string& url, const std::string& proxy, const std::string& user_agent);

// The sound tracks of the clip.
std::vector<VexaMediaPlayerTrackInfo_t> audioTracks();

// The simulator's own function.
template <auto kFunction>
auto* real(const char* name) {
  static const auto found = reinterpret_cast<decltype(kFunction)>(dlsym(RTLD_NEXT, name));
  return found;
}

}  // namespace broken

#endif  // TESTS_PLATFORM_CHECK_BROKEN_H_
