// What the files of the simulated platform share: text, transcript, failures and knobs.
#ifndef PLATFORM_SIM_SIM_CORE_H_
#define PLATFORM_SIM_SIM_CORE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/sim/sim.h"

namespace sim {

constexpr int kDone = 0;
// Not -1: a caller that compares instead of testing for non-zero shows itself.
constexpr int kRefused = 7;

bool recording();
__attribute__((format(printf, 1, 2))) std::string text(const char* format, ...);
std::string quoted(const char* value);
void violate(const std::string& what);

// FNV-1a, for bytes whose contents the transcript shows as a number. Null bytes count as none.
uint32_t checksum(const void* bytes, std::size_t size);

// Takes one failure of `function` from what `fail` has set; waits and acts as `delay` and `onCall`
// have set.
bool takeFailure(const char* function);
void takeDelay(const char* function);

Behaviour behaviour();
inline bool isAutomatic() { return behaviour() != Behaviour::kScripted; }
inline bool isRealTime() { return behaviour() == Behaviour::kRealTime; }

// What a getter returns. NaN: unknown.
struct Values {
  std::atomic<double> position, duration, buffered[2], seekable[2], start_date;
};
Values& values();

// Runs `use` on the tracks of a kind, alone.
void withTracks(VexaMediaPlayerTrackType_e type,
                const std::function<void(std::vector<VexaMediaPlayerTrackInfo_t>&)>& use);

void resetConfig();
void resetInit();
void resetLoadErrors();

}  // namespace sim

#endif  // PLATFORM_SIM_SIM_CORE_H_
