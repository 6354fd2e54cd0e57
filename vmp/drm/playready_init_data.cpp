#include "vmp/drm/playready_init_data.h"

#include <cstring>

namespace vexa {
namespace {

constexpr uint16_t kRecordCount = 1;
constexpr uint16_t kRightsManagementHeader = 1;

// Writes integers one after the other, byte by byte: the same on every processor.
class Writer {
 public:
  explicit Writer(unsigned char* out) : out_(out) {}

  void bytes(const void* data, std::size_t size) {
    memcpy(out_, data, size);
    out_ += size;
  }
  void big32(uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      *out_++ = static_cast<unsigned char>(value >> shift);
    }
  }
  void little32(uint32_t value) {
    little16(static_cast<uint16_t>(value));
    little16(static_cast<uint16_t>(value >> 16));
  }
  void little16(uint16_t value) {
    *out_++ = static_cast<unsigned char>(value);
    *out_++ = static_cast<unsigned char>(value >> 8);
  }
  unsigned char* out() const { return out_; }

 private:
  unsigned char* out_;
};

// Each byte becomes one 16-bit unit; nothing outside ASCII is treated specially.
void AsciiToUnicodeLE(const unsigned char* src, std::size_t length, unsigned char* dst) {
  for (std::size_t i = 0; i < length; ++i) {
    dst[2 * i] = src[i];
    dst[2 * i + 1] = 0;
  }
}

}  // namespace

void writePsshBox(const char* header, std::size_t header_size, unsigned char* box) {
  Writer writer(box);
  writer.big32(psshBoxSize(header_size));
  writer.bytes("pssh", 4);
  writer.big32(0);  // version and flags
  writer.bytes(kPlayReadySystemId, sizeof(kPlayReadySystemId));
  const uint32_t data_size = psshDataSize(header_size);
  writer.big32(data_size);
  if (data_size == 0) {
    return;
  }
  writer.little32(data_size);
  writer.little16(kRecordCount);
  writer.little16(kRightsManagementHeader);
  writer.little16(static_cast<uint16_t>(2 * header_size));  // the low 16 bits, for long headers too
  AsciiToUnicodeLE(reinterpret_cast<const unsigned char*>(header), header_size, writer.out());
}

}  // namespace vexa
