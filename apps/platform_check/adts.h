// Splits an AAC stream with ADTS headers (ISO/IEC 14496-3, 1.A.2.2) into frames.
#ifndef APPS_PLATFORM_CHECK_ADTS_H_
#define APPS_PLATFORM_CHECK_ADTS_H_

#include <cstddef>
#include <string>
#include <vector>

namespace check {

constexpr std::size_t kSamplesOfFrame = 1024;

// How many frames of a file the rules need: a second at 48 kHz, less a few.
constexpr std::size_t kFewestSoundFrames = 40;

struct Sound {
  std::vector<std::string> frames;  // each with its header
  int rate = 0;                     // of the first frame. Unit: hertz.
  int channels = 0;
};

// Ends at the first byte that begins no frame, and before a frame that is not whole.
Sound splitAdts(const std::string& stream);

// The sound of a file; no frames when it cannot be read.
Sound soundOf(const std::string& file);

// For a platform that does not look into frames: 48 kHz, two channels, and nothing but zeros after
// the headers.
Sound madeUpSound();

// What follows the header of a frame.
std::string withoutHeader(const std::string& frame);

}  // namespace check

#endif  // APPS_PLATFORM_CHECK_ADTS_H_
