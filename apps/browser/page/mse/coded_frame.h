// What a segment parser makes of the bytes that a page appends.
#ifndef APPS_BROWSER_PAGE_MSE_CODED_FRAME_H_
#define APPS_BROWSER_PAGE_MSE_CODED_FRAME_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace browser::mse {

enum class StreamKind { kVideo, kAudio };
constexpr StreamKind kStreamKinds[] = {StreamKind::kVideo, StreamKind::kAudio};
constexpr size_t indexOf(StreamKind kind) { return static_cast<size_t>(kind); }

// What the frames of a track are. One object serves all frames up to the next description.
struct StreamDescription {
  StreamKind kind = StreamKind::kVideo;
  int codec = 0;     // the id that IMseDataSink takes; 0: the library plays no such stream
  std::string name;  // of the codec, as the container has it: "avc1", "mp4a", "V_VP9"
  int width = 0;     // Unit: coded pixels
  int height = 0;
  int rate = 0;  // Unit: hertz
  int channels = 0;
};
using DescriptionPtr = std::shared_ptr<const StreamDescription>;

// The frame is complete in itself: what a decoder needs beside it is in its bytes.
struct CodedFrame {
  double presentation_time = 0;  // Unit of the three: seconds
  double decode_time = 0;
  double duration = 0;
  bool is_key = false;  // decodable without the frames before it
  std::vector<uint8_t> bytes;
  DescriptionPtr description;
};
using FramePtr = std::shared_ptr<const CodedFrame>;

// What keeping a frame costs. Unit: bytes.
inline size_t costOf(const CodedFrame& frame) {
  constexpr size_t kBookkeeping = 160;  // of maps and reference counts
  return frame.bytes.capacity() + sizeof(CodedFrame) + kBookkeeping;
}

struct TrackInfo {
  uint32_t id = 0;
  std::string language;  // as the container has it; may be empty
  DescriptionPtr description;
};

struct InitSegment {
  std::vector<TrackInfo> tracks;  // video and audio only
  double duration = 0;            // Unit: seconds; 0: unknown
};

}  // namespace browser::mse

#endif  // APPS_BROWSER_PAGE_MSE_CODED_FRAME_H_
