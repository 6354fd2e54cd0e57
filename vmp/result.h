// What the operations of both players return, and how they read tables.
#ifndef VMP_RESULT_H_
#define VMP_RESULT_H_

#include <cstddef>
#include <cstdint>

namespace vexa {

constexpr int kOk = 0;
constexpr int kFailed = -1;       // the engine refused, or a precondition is missing
constexpr int kUnsupported = -3;  // not offered by this kind of player

// Reads a table by a number that comes from outside: unsigned compare first, then the row.
template <typename Row, std::size_t kRows>
constexpr Row rowOr(const Row (&table)[kRows], int64_t index, Row fallback) {
  return static_cast<uint64_t>(index) < kRows ? table[index] : fallback;
}

}  // namespace vexa

#endif  // VMP_RESULT_H_
