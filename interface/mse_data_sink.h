// Where the browser's Media Source Extensions push what they have demultiplexed.
#ifndef INTERFACE_MSE_DATA_SINK_H_
#define INTERFACE_MSE_DATA_SINK_H_

// Records of the browser; the library looks into neither.
struct DRMHeader_;
struct VideoColor_;

namespace vexa {

using ::DRMHeader_;
using ::VideoColor_;

// The second face of an MSE player, obtained from `IMediaPlayer::attachMSEDataSink`.
//
// Thread: the browser's media thread. Owns: the player; the sink must not be deleted and ends with
// it. Results: 0 success, -1 failure. The number behind an operation is its slot in the virtual
// table; the order is fixed; append only.
class __attribute__((visibility("default"))) IMseDataSink {
 public:
  virtual ~IMseDataSink() = default;  // 0, 1

  // Describes the audio stream. `codec` is the browser's id; an unknown one is refused.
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
  // `flags`: bit 0 is the stream kind (0 video, 1 audio); bit 31 marks the end of that stream
  // instead of carrying a frame. Unit: `timestamp` in milliseconds. `drmHeader` is ignored.
  virtual int appendFrame(const unsigned char* data, unsigned int size, unsigned int timestamp,
                          unsigned int flags, DRMHeader_* drmHeader) = 0;  // 6

  // Does nothing; the engine player exists since construction.
  virtual int open() = 0;  // 7

  // Does nothing.
  virtual int flush(bool reserved) = 0;  // 8

  // Unit: percent, 0 to 100.
  virtual int setAudioVolume(int volume) = 0;  // 9
};

}  // namespace vexa

#endif  // INTERFACE_MSE_DATA_SINK_H_
