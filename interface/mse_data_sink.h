// Where the browser's Media Source Extensions push what they have demultiplexed.
#ifndef INTERFACE_MSE_DATA_SINK_H_
#define INTERFACE_MSE_DATA_SINK_H_

#include <cstdint>

// Records of the browser; the library looks into neither.
struct DRMHeader_;
struct VideoColor_;

namespace vexa {

using ::DRMHeader_;
using ::VideoColor_;

// The browser's codec ids. Frames have the form that the platform's MSE header states for the
// codec.
enum VexaMseSinkCodec : int32_t {
  MSE_CODEC_HEVC = 1,
  MSE_CODEC_MPEG_AUDIO = 3,
  MSE_CODEC_AAC = 4,
  MSE_CODEC_AC3 = 5,  // and E-AC-3
  MSE_CODEC_OPUS = 6,
  MSE_CODEC_MPEG_VIDEO = 7,
  MSE_CODEC_VP9 = 8,
  MSE_CODEC_H264 = 9,
};

// Bits of `appendFrame`'s flags; the others are ignored.
constexpr uint32_t kMseFrameAudio = 0x00000001;        // the stream kind: clear video, set audio
constexpr uint32_t kMseFrameEndOfStream = 0x80000000;  // no frame: the end of that stream

// The second interface of an MSE player, obtained from `IMediaPlayer::attachMSEDataSink`.
//
// Thread: the browser's media thread. Owns: the player; the sink must not be deleted and ends with
// it. Results: 0 success, -1 failure. The trailing number is the slot in the
// virtual table; the order is fixed; append only.
class __attribute__((visibility("default"))) IMseDataSink {
 public:
  virtual ~IMseDataSink() = default;  // 0, 1

  // Describes the audio stream. `codec` is a VexaMseSinkCodec; an unknown one is refused.
  // Unit: `freq` in hertz.
  virtual int setAudioParam(int codec, int freq, int channels) = 0;  // 2

  // Describes the video stream. Unit: coded pixels.
  virtual int setVideoParam(int codec, int width, int height) = 0;  // 3

  // Accepted and ignored: configuration reaches the engine inside the stream only.
  virtual int setCodecData(const unsigned char* data, unsigned int size,
                           unsigned int flags) = 0;  // 4

  // Accepted and ignored.
  virtual int setOpenHDRInfo(VideoColor_& color) = 0;  // 5

  // Pushes one frame in decode order. The bytes may be reused as soon as the call returns.
  // `flags`: kMseFrameAudio, kMseFrameEndOfStream. Unit: `timestamp` in milliseconds. `drmHeader`
  // is ignored. -1: the engine is full or refuses; the browser comes again with the same frame.
  //
  // A mark always returns 0. The end of the presentation goes to the engine with each mark after
  // which exactly those kinds are marked that were fed. Kinds are never forgotten, neither by a
  // seek nor by `stop`; a refused frame counts as fed, and the mark of a kind that is never fed
  // keeps the end back for good.
  virtual int appendFrame(const unsigned char* data, unsigned int size, unsigned int timestamp,
                          unsigned int flags, DRMHeader_* drmHeader) = 0;  // 6

  // Does nothing: the engine player exists since construction.
  virtual int open() = 0;  // 7

  // Does nothing.
  virtual int flush(bool reserved) = 0;  // 8

  // Unit: percent, 0 to 100.
  virtual int setAudioVolume(int volume) = 0;  // 9
};

}  // namespace vexa

#endif  // INTERFACE_MSE_DATA_SINK_H_
