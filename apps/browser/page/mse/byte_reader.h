// Reads numbers out of bytes that may be cut short.
#ifndef APPS_BROWSER_PAGE_MSE_BYTE_READER_H_
#define APPS_BROWSER_PAGE_MSE_BYTE_READER_H_

#include <cstddef>
#include <cstdint>

namespace browser::mse {

// Big-endian numbers. A read beyond the end gives 0 and makes the reader bad for good. The bytes
// are borrowed.
class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const uint8_t* data, size_t size) : data_(data), left_(size) {}

  bool ok() const { return ok_; }
  const uint8_t* data() const { return data_; }
  size_t left() const { return left_; }

  uint8_t u8() { return static_cast<uint8_t>(number(1)); }
  uint16_t u16() { return static_cast<uint16_t>(number(2)); }
  uint32_t u24() { return static_cast<uint32_t>(number(3)); }
  uint32_t u32() { return static_cast<uint32_t>(number(4)); }
  uint64_t u64() { return number(8); }

  // Up to 8 bytes.
  uint64_t number(size_t size) {
    uint64_t value = 0;
    if (!take(size)) {
      return 0;
    }
    for (const uint8_t* at = data_ - size; at != data_; ++at) {
      value = value << 8 | *at;
    }
    return value;
  }

  void skip(size_t size) { take(size); }

  // A reader of the next `size` bytes, which this one skips.
  ByteReader part(size_t size) {
    return take(size) ? ByteReader(data_ - size, size) : ByteReader();
  }

 private:
  bool take(size_t size) {
    if (!ok_ || size > left_) {
      ok_ = false;
      left_ = 0;
      return false;
    }
    data_ += size;
    left_ -= size;
    return true;
  }

  const uint8_t* data_ = nullptr;
  size_t left_ = 0;
  bool ok_ = true;
};

}  // namespace browser::mse

#endif  // APPS_BROWSER_PAGE_MSE_BYTE_READER_H_
