#include "trace/encoder.h"

#include <algorithm>
#include <cstdlib>

namespace trace {

Encoder::~Encoder() {
  if (data_ != small_) {
    free(data_);
  }
}

bool Encoder::reserve(std::size_t more) {
  if (capacity_ - size_ >= more) {
    return true;
  }
  const std::size_t capacity = std::max(2 * capacity_, size_ + more);
  auto* const grown = static_cast<uint8_t*>(malloc(capacity));
  if (grown == nullptr) {
    return false;
  }
  memcpy(grown, data_, size_);
  if (data_ != small_) {
    free(data_);
  }
  data_ = grown;
  capacity_ = capacity;
  return true;
}

void Encoder::put(uint8_t byte) {
  if (reserve(1)) {
    data_[size_++] = byte;
  }
}

void Encoder::variable(uint64_t value) {
  if (reserve(kMaxVariable)) {
    size_ += storeVariable(data_ + size_, value);
  }
}

void Encoder::integer(int64_t value) {
  if (value >= kSmallest && value < kSmallest + 0x80) {
    put(static_cast<uint8_t>(kSmall | (value - kSmallest)));
    return;
  }
  put(kInteger);
  variable(zigzag(value));
}

void Encoder::real(double value) {
  uint64_t word = 0;
  memcpy(&word, &value, sizeof(word));
  if (reserve(1 + sizeof(word))) {
    data_[size_++] = kDouble;
    store(data_ + size_, word);
    size_ += sizeof(word);
  }
}

void Encoder::bytes(std::string_view value, std::size_t limit) {
  const std::size_t kept = std::min(value.size(), limit);
  put(kept < value.size() ? kCut : kString);
  if (kept < value.size()) {
    variable(value.size());
  }
  variable(kept);
  if (kept > 0 && reserve(kept)) {
    memcpy(data_ + size_, value.data(), kept);
    size_ += kept;
  }
}

void Encoder::text(const char* value) {
  if (value == nullptr) {
    none();
  } else {
    bytes(value);
  }
}

void Encoder::digest(const void* data, std::size_t size) {
  put(kDigest);
  variable(size);
  if (reserve(4)) {
    store<uint32_t>(data_ + size_, data != nullptr ? checksum(data, size) : 0);
    size_ += 4;
  }
}

void Encoder::address(uint64_t value) {
  if (value == 0) {
    none();
    return;
  }
  const int64_t place = addresses_ != nullptr ? addresses_->placeOf(value) : -1;
  put(place >= 0 ? kAddress : kPlainAddress);
  variable(place >= 0 ? static_cast<uint64_t>(place) : value);
}

void Encoder::group(std::size_t values) {
  put(kGroup);
  variable(values);
}

}  // namespace trace
