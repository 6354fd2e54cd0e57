// Builds the values of one record.
#ifndef TRACE_ENCODER_H_
#define TRACE_ENCODER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "trace/format.h"

namespace trace {

// Of a value that is longer, no more is kept. A record has one such value at the most, and fits a
// chunk. Unit: bytes.
inline constexpr std::size_t kMaxBytes = 256U << 10;
inline constexpr std::size_t kMaxFrame = 960U << 10;

// Gives addresses their short numbers. Thread: any.
class Addresses {
 public:
  // Returns the place of `address` in a table; negative: there is no room, and it is written out.
  virtual int64_t placeOf(uint64_t address) = 0;

 protected:
  ~Addresses() = default;
};

// Small records stay on the stack; a longer one takes memory. When there is none, the record ends
// where it was.
class Encoder {
 public:
  // `addresses` may be null: addresses are then written out.
  explicit Encoder(Addresses* addresses) : addresses_(addresses) {}
  ~Encoder();
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  void none() { put(kNone); }
  void integer(int64_t value);
  void real(double value);
  void bytes(std::string_view value, std::size_t limit = kMaxBytes);
  void text(const char* value);  // null is none
  void digest(const void* data, std::size_t size);
  void address(uint64_t value);  // 0 is none
  void group(std::size_t values);

  const uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  bool reserve(std::size_t more);
  void put(uint8_t byte);
  void variable(uint64_t value);

  Addresses* const addresses_;
  uint8_t* data_ = small_;
  std::size_t size_ = 0;
  std::size_t capacity_ = sizeof(small_);
  uint8_t small_[384];
};

}  // namespace trace

#endif  // TRACE_ENCODER_H_
