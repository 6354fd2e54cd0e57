// Frames of sound one after the other, without a container, as byte streams of Media Source
// Extensions: MPEG audio and AAC with ADTS headers.
#ifndef APPS_BROWSER_PAGE_MSE_AUDIO_PARSER_H_
#define APPS_BROWSER_PAGE_MSE_AUDIO_PARSER_H_

#include <vector>

#include "apps/browser/page/mse/segment_parser.h"

namespace browser::mse {

// Such a stream has no times: they begin at 0 and go on with the frames, for a SourceBuffer in
// sequence mode. A frame's header stands for the initialization segment whenever the format
// changes.
class AudioParser final : public SegmentParser {
 public:
  explicit AudioParser(bool is_adts) : is_adts_(is_adts) {}

  bool parse(const uint8_t* data, size_t size, SegmentReceiver* receiver) override;
  void reset(SegmentReceiver* receiver) override;
  bool isInMediaSegment() const override { return !pending_.empty(); }

 private:
  struct Header {
    size_t size = 0;  // of the frame, or of what is passed over; 0: no header
    bool is_frame = false;
    int rate = 0;
    int channels = 0;
    int samples = 0;
  };

  static Header readTag(const uint8_t* data);
  static Header readMpeg(const uint8_t* data);
  static Header readAdts(const uint8_t* data);
  bool emit(const Header& header, const uint8_t* data, SegmentReceiver* receiver);

  const bool is_adts_;
  std::vector<uint8_t> pending_;
  double time_ = 0;  // of the next frame. Unit: seconds
  DescriptionPtr description_;
};

}  // namespace browser::mse

#endif  // APPS_BROWSER_PAGE_MSE_AUDIO_PARSER_H_
