// Conversions that are defined for every input, as on the target's processor and unlike a PC's.
#ifndef VMP_NUMERIC_H_
#define VMP_NUMERIC_H_

#include <cstdint>
#include <limits>

namespace vexa {

// Truncates toward zero; saturates at the ends of the type; NaN becomes 0.
template <typename Integer>
constexpr Integer saturate(double value) {
  constexpr Integer kMin = std::numeric_limits<Integer>::min();
  constexpr Integer kMax = std::numeric_limits<Integer>::max();
  if (value != value) {
    return 0;
  }
  if (value <= static_cast<double>(kMin)) {
    return kMin;
  }
  if (value >= static_cast<double>(kMax)) {
    return kMax;
  }
  return static_cast<Integer>(value);
}

constexpr int32_t toInt32(double value) { return saturate<int32_t>(value); }
constexpr uint32_t toUint32(double value) { return saturate<uint32_t>(value); }
constexpr uint64_t toUint64(double value) { return saturate<uint64_t>(value); }

}  // namespace vexa

#endif  // VMP_NUMERIC_H_
