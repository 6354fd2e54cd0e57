#include "apps/platform_check/adts.h"

#include <fstream>
#include <iterator>

namespace check {
namespace {

constexpr std::size_t kHeader = 7;
constexpr std::size_t kHeaderWithChecksum = 9;

// Indexed by the header's sampling frequency index.
constexpr int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                          22050, 16000, 12000, 11025, 8000,  7350};

unsigned byteOf(const std::string& stream, std::size_t at) {
  return static_cast<unsigned char>(stream[at]);
}

// Of the frame at `at`, its header included; 0: none begins there, or it is not whole.
std::size_t sizeAt(const std::string& stream, std::size_t at) {
  if (stream.size() - at < kHeader || byteOf(stream, at) != 0xFF ||
      (byteOf(stream, at + 1) & 0xF6) != 0xF0) {
    return 0;
  }
  const std::size_t size = (byteOf(stream, at + 3) & 3u) << 11 | byteOf(stream, at + 4) << 3 |
                           byteOf(stream, at + 5) >> 5;
  return size > kHeader && size <= stream.size() - at ? size : 0;
}

}  // namespace

Sound splitAdts(const std::string& stream) {
  Sound sound;
  std::size_t size = 0;
  for (std::size_t at = 0; (size = sizeAt(stream, at)) != 0; at += size) {
    sound.frames.push_back(stream.substr(at, size));
  }
  if (sound.frames.empty()) {
    return sound;
  }
  const std::size_t rate = byteOf(stream, 2) >> 2 & 0xF;
  sound.rate = rate < std::size(kRates) ? kRates[rate] : 0;
  sound.channels = static_cast<int>((byteOf(stream, 2) & 1u) << 2 | byteOf(stream, 3) >> 6);
  return sound;
}

Sound soundOf(const std::string& file) {
  std::ifstream stream(file, std::ios::binary);
  return splitAdts({std::istreambuf_iterator<char>(stream), {}});
}

Sound madeUpSound() {
  constexpr std::size_t kSize = 64;
  // Low complexity, index 3 (48 kHz), two channels, 64 bytes, no checksum.
  std::string frame("\xFF\xF1\x4C\x80\x08\x1F\xFC", kHeader);
  frame.resize(kSize);
  std::string stream;
  for (std::size_t i = 0; i < kFewestSoundFrames; ++i) {
    stream += frame;
  }
  return splitAdts(stream);
}

std::string withoutHeader(const std::string& frame) {
  const bool has_checksum = (byteOf(frame, 1) & 1) == 0;
  return frame.substr(has_checksum ? kHeaderWithChecksum : kHeader);
}

}  // namespace check
