// Takes a media file apart into the frames that a browser would push.
#ifndef APPS_PLAY_MSE_DEMUXER_H_
#define APPS_PLAY_MSE_DEMUXER_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "apps/play/options.h"

struct AVBSFContext;
struct AVFormatContext;
struct AVPacket;

namespace play {

enum MseKind { kMseVideo, kMseAudio };

// Thread: one.
class MseDemuxer {
 public:
  MseDemuxer();
  ~MseDemuxer();
  MseDemuxer(const MseDemuxer&) = delete;
  MseDemuxer& operator=(const MseDemuxer&) = delete;

  // Opens a path or a URL and finds what the player can be fed with: one video stream, one audio
  // stream, or both. A sentence on failure, else empty.
  std::string open(const std::string& file, const EngineOptions& options);

  struct Stream {
    int index = -1;  // in the file; below 0: there is none
    int codec = 0;   // the browser's id
    int width = 0;   // Unit: coded pixels
    int height = 0;
    int rate = 0;  // Unit: hertz
    int channels = 0;
  };
  const Stream& stream(MseKind kind) const { return streams_[kind]; }

  // Unit: seconds; below 0: unknown.
  double duration() const;

  struct Frame {
    MseKind kind;
    uint32_t milliseconds;  // presentation time from the start of the file
    std::vector<uint8_t> bytes;
  };

  // The next frame in the order of decoding, complete in itself: no configuration is needed
  // besides the frames. False at the end.
  bool next(Frame* frame);

  // Goes on with the last key frame that is not after `seconds`.
  bool seek(double seconds);

 private:
  struct Close {
    void operator()(AVFormatContext* file) const;
    void operator()(AVBSFContext* filter) const;
    void operator()(AVPacket* packet) const;
  };

  void choose(MseKind kind);
  bool makeFilter();
  bool receive(MseKind* kind);
  bool fill(MseKind kind, Frame* frame) const;

  std::unique_ptr<AVFormatContext, Close> file_;
  std::unique_ptr<AVBSFContext, Close> filter_;  // of the video stream; null: not needed
  std::unique_ptr<AVPacket, Close> packet_;
  std::array<Stream, 2> streams_;
};

}  // namespace play

#endif  // APPS_PLAY_MSE_DEMUXER_H_
