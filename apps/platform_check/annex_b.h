// Splits an H.264 byte stream (Annex B of ITU-T H.264) into access units.
#ifndef APPS_PLATFORM_CHECK_ANNEX_B_H_
#define APPS_PLATFORM_CHECK_ANNEX_B_H_

#include <string>
#include <vector>

namespace check {

// Each element holds whole NAL units with their start codes. Anything before the first start code
// is dropped.
std::vector<std::string> splitAccessUnits(const std::string& stream);

}  // namespace check

#endif  // APPS_PLATFORM_CHECK_ANNEX_B_H_
