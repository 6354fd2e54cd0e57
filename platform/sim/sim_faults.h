// A simulated platform that breaks its contract, one rule at a time.
//
// A program that links the target vexa_platform_sim_faults beside the simulated platform has the
// functions of the contract wrapped (the linker's --wrap): the simulator itself knows nothing of
// this. Without a broken rule the wrappers pass everything on.
#ifndef PLATFORM_SIM_SIM_FAULTS_H_
#define PLATFORM_SIM_SIM_FAULTS_H_

#include <functional>
#include <string>

#include "platform/sim/sim.h"

namespace sim {

// From now on the platform breaks `rule`, named as `vexa-platform-check --list` names it; only one
// at a time. An unknown name breaks nothing. Once per process, in the self-running behaviours, and
// behind the program's own `setText` and `setUserAgent`. Two rules need a key "check_text".
void breakRule(const std::string& rule);

// --- For the wrappers ---

bool breaks(const char* rule);

// `result`, or success where the engine has refused and `rule` is broken.
inline int agree(const char* rule, int result) { return breaks(rule) ? 0 : result; }

// Keeps a pointer that the contract says to copy from, if `rule` is broken; `touchKept` reads it.
void keep(const char* rule, const void* pointer);
void touchKept();

// Runs `late` on a thread of its own after some time.
void later(std::chrono::milliseconds time, std::function<void()> late);

}  // namespace sim

#endif  // PLATFORM_SIM_SIM_FAULTS_H_
