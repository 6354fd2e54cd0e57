// Bytes that the simulated engine lends to the library for one callback.
#ifndef PLATFORM_SIM_SIM_GUARDED_BUFFER_H_
#define PLATFORM_SIM_SIM_GUARDED_BUFFER_H_

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

namespace sim {

constexpr unsigned char kPoison = 0xDB;

// A copy that is overwritten and freed with this object, so that a library that keeps a pointer to
// it reads rubbish, or trips the address sanitizer.
class GuardedBuffer {
 public:
  // Null `bytes` stay null.
  GuardedBuffer(const void* bytes, std::size_t size) : size_(size) {
    if (bytes != nullptr) {
      bytes_.reset(new unsigned char[size]);
      memcpy(bytes_.get(), bytes, size);
    }
  }
  // A text with its terminator, which does not count; null stays null.
  explicit GuardedBuffer(const char* text)
      : GuardedBuffer(text, text != nullptr ? strlen(text) + 1 : 0) {
    counted_ -= text != nullptr ? 1 : 0;
  }
  // The bytes of a string, with a terminator after them that does not count.
  explicit GuardedBuffer(const std::string& bytes)
      : GuardedBuffer(bytes.c_str(), bytes.size() + 1) {
    --counted_;
  }
  ~GuardedBuffer() {
    // Volatile: the writes must happen although the memory is freed next.
    volatile unsigned char* bytes = bytes_.get();
    for (std::size_t i = 0; bytes != nullptr && i < size_; ++i) {
      bytes[i] = kPoison;
    }
  }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  template <typename Record = char>
  Record* as() const {
    return reinterpret_cast<Record*>(bytes_.get());
  }
  int size() const { return static_cast<int>(counted_); }

 private:
  std::unique_ptr<unsigned char[]> bytes_;
  std::size_t size_;
  std::size_t counted_ = size_;
};

}  // namespace sim

#endif  // PLATFORM_SIM_SIM_GUARDED_BUFFER_H_
