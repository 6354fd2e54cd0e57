#include "trace/format.h"

namespace trace {
namespace {

constexpr uint64_t kOffset = 0xCBF29CE484222325;
constexpr uint64_t kPrime = 0x100000001B3;

uint64_t mix(uint64_t sum, const uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const std::size_t n = size < 8 ? size : 8;
    uint64_t word = 0;
    if (n == 8) {
      word = fetch<uint64_t>(bytes);
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        word |= uint64_t{bytes[i]} << 8 * i;
      }
    }
    sum = (sum ^ word) * kPrime;
    bytes += n;
    size -= n;
  }
  return sum;
}

}  // namespace

uint32_t checksum(const void* data, std::size_t size) {
  const auto* const bytes = static_cast<const uint8_t*>(data);
  uint64_t sum = kOffset ^ size;
  if (size <= kSampled) {
    sum = mix(sum, bytes, size);
  } else {
    sum = mix(sum, bytes, kSampled / 2);
    sum = mix(sum, bytes + size - kSampled / 2, kSampled / 2);
  }
  return static_cast<uint32_t>(sum ^ sum >> 32);
}

}  // namespace trace
