// The file format of traces; docs/trace-format.md describes it.
//
// Everything is little-endian and of fixed width, whatever machine writes it.
#ifndef TRACE_FORMAT_H_
#define TRACE_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace trace {

inline constexpr char kMagic[8] = {'V', 'E', 'X', 'A', 'T', 'R', 'C', '\n'};
inline constexpr uint32_t kVersion = 1;
inline constexpr uint32_t kChunkMagic = 0x4B4E4843;  // "CHNK"

// The file's header, its tables of threads and of addresses, then the chunks.
namespace header {
inline constexpr std::size_t kVersionAt = 8, kFirstChunkAt = 12, kStrideAt = 16,
                             kPointerBitsAt = 20;
inline constexpr std::size_t kProcessAt = 24, kFlagsAt = 28, kWallClockAt = 32, kStartAt = 40;
inline constexpr std::size_t kThreadsAt = 48, kAddressesAt = 52;  // entries of the two tables
inline constexpr std::size_t kProgramAt = 64, kProgramSize = 64, kSize = 128;
}  // namespace header

// Bits of the header's flags.
inline constexpr uint32_t kFramesKept = 1;
inline constexpr uint32_t kSecretsKept = 2;

// A thread's entry: its kernel id, then its name. An id of 0: not in use.
inline constexpr std::size_t kThreadEntry = 20, kThreadName = 16;
// An address's entry: its place in the recorder's table, then the address. 0: not in use.
inline constexpr std::size_t kAddressEntry = 12;

// A chunk's header. The size is that of the records which are complete.
namespace chunk {
inline constexpr std::size_t kMagicAt = 0, kSizeAt = 4, kSequenceAt = 8, kTimeAt = 16, kSize = 24;
}  // namespace chunk

// What begins a value.
enum Tag : uint8_t {
  kNone = 0,
  kInteger = 1,  // zigzag, variable length
  kDouble = 2,   // eight bytes
  kString = 3,   // length, bytes
  kCut = 4,      // length of the whole, length kept, bytes
  kDigest = 5,   // length, checksum of four bytes
  kAddress = 6,  // place in the table of addresses
  kPlainAddress = 7,
  kGroup = 8,     // number of values, values
  kSmall = 0x80,  // with the seven bits below: an integer from kSmallest
};
inline constexpr int kSmallest = -32;

// A record's phases, the two low bits of its number.
enum class Phase : uint8_t { kEnter = 0, kLeave = 1, kSingle = 2 };

template <typename T>
void store(uint8_t* to, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    to[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> 8 * i);
  }
}

template <typename T>
T fetch(const uint8_t* from) {
  uint64_t value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    value |= uint64_t{from[i]} << 8 * i;
  }
  return static_cast<T>(value);
}

inline constexpr std::size_t kMaxVariable = 10;

// Seven bits a byte, the low ones first. Returns the bytes written.
inline std::size_t storeVariable(uint8_t* to, uint64_t value) {
  std::size_t n = 0;
  for (; value >= 0x80; value >>= 7) {
    to[n++] = static_cast<uint8_t>(value | 0x80);
  }
  to[n++] = static_cast<uint8_t>(value);
  return n;
}

constexpr uint64_t zigzag(int64_t value) {
  return (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63);
}
constexpr int64_t unzigzag(uint64_t value) {
  return static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1);
}

// Of a text or of a frame: FNV-1a over words of eight bytes, the last one filled with zeroes. Of
// more than kSampled bytes the first and the last half of that count; a frame has hundreds of
// kilobytes, and the call a microsecond.
inline constexpr std::size_t kSampled = 1024;
uint32_t checksum(const void* data, std::size_t size);

inline uint32_t checksum(std::string_view text) { return checksum(text.data(), text.size()); }

}  // namespace trace

#endif  // TRACE_FORMAT_H_
