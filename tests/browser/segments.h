// Builds the segments that a page would append: fragmented MP4 and WebM of made-up frames.
#ifndef TESTS_BROWSER_SEGMENTS_H_
#define TESTS_BROWSER_SEGMENTS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace segments {

using Bytes = std::string;

// Numbers, big-endian.
Bytes u8(uint64_t value);
Bytes u16(uint64_t value);
Bytes u32(uint64_t value);
Bytes u64(uint64_t value);

// --- Fragmented MP4: a thousand units a second ---

Bytes box(const char* type, const Bytes& body);

struct Mp4Track {
  uint32_t id = 1;
  bool is_audio = false;
  Bytes edits = {};  // an `edts` box; empty: none
  uint32_t timescale = 1000;
  Bytes entry = {};  // a sample entry instead of the usual H.264 or AAC one
};
Bytes avcEntry(const char* type = "avc1");
Bytes aacEntry(const char* type = "mp4a");
Bytes mp4Init(const std::vector<Mp4Track>& tracks, uint32_t duration = 0);

struct Frame {
  uint32_t duration = 100;
  bool is_key = true;
  int32_t composition = 0;  // presentation time less decode time
  Bytes bytes = {};         // empty: a unit or an access unit of 4 bytes
};

// Frames of one track from decode time `start` on.
Bytes mp4Fragment(uint32_t track, uint64_t start, const std::vector<Frame>& frames);

// `count` frames of 100, the first of each `group` a key frame.
std::vector<Frame> run(int count, int group);

// --- WebM: a thousand ticks a second ---

Bytes element(uint32_t id, const Bytes& body);
Bytes webmTrack(int number, bool is_audio, const char* codec);
Bytes webmInit(const Bytes& tracks, double duration = 0);
Bytes simpleBlock(int track, int16_t time, bool is_key,
                  const Bytes& bytes =
                      "\x82"
                      "frame");
Bytes cluster(uint64_t time, const Bytes& blocks);

}  // namespace segments

#endif  // TESTS_BROWSER_SEGMENTS_H_
