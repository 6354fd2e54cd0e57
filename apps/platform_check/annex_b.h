// Splits an H.264 byte stream (Annex B of ITU-T H.264) into access units.
#ifndef APPS_PLATFORM_CHECK_ANNEX_B_H_
#define APPS_PLATFORM_CHECK_ANNEX_B_H_

#include <string>
#include <vector>

namespace check {

// Each element holds whole NAL units with their start codes. Anything before the first start code
// is dropped.
std::vector<std::string> splitAccessUnits(const std::string& stream);

// How many frames of a file the rules need: three seconds, less a few.
constexpr std::size_t kFewestFrames = 70;

// The access units of a file; none when it cannot be read.
std::vector<std::string> framesOf(const std::string& file);

}  // namespace check

#endif  // APPS_PLATFORM_CHECK_ANNEX_B_H_
