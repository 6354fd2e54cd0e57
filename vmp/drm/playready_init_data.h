// PlayReady initialisation data: a `pssh` box (ISO/IEC 23001-7) around a PlayReady Object with one
// Rights Management header record (Microsoft, "PlayReady Header Object").
#ifndef VMP_DRM_PLAYREADY_INIT_DATA_H_
#define VMP_DRM_PLAYREADY_INIT_DATA_H_

#include <cstddef>
#include <cstdint>

namespace vexa {

// The published system id of PlayReady, 9a04f079-9840-4286-ab92-e65be0885f95.
constexpr unsigned char kPlayReadySystemId[16] = {0x9A, 0x04, 0xF0, 0x79, 0x98, 0x40, 0x42, 0x86,
                                                  0xAB, 0x92, 0xE6, 0x5B, 0xE0, 0x88, 0x5F, 0x95};

// The box type as a little-endian word: the bytes "pssh" in memory.
constexpr uint32_t kPsshTypeWord = 0x68737370;

// Sizes for a header of `header_size` bytes: the whole box, and the data inside it.
constexpr uint32_t psshDataSize(std::size_t header_size) {
  return header_size != 0 ? static_cast<uint32_t>(2 * header_size + 10) : 0;
}
constexpr uint32_t psshBoxSize(std::size_t header_size) { return 32 + psshDataSize(header_size); }

// Writes the box for `header` into `box`, which has room for psshBoxSize(header_size) bytes.
// Every byte of the header becomes one UTF-16LE unit, in place; an empty header has no PlayReady
// Object.
void writePsshBox(const char* header, std::size_t header_size, unsigned char* box);

}  // namespace vexa

#endif  // VMP_DRM_PLAYREADY_INIT_DATA_H_
