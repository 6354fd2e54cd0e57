// Byte streams of Media Source Extensions: initialization segments and media segments, appended in
// pieces of any size.
#ifndef APPS_BROWSER_PAGE_MSE_SEGMENT_PARSER_H_
#define APPS_BROWSER_PAGE_MSE_SEGMENT_PARSER_H_

#include <memory>

#include "apps/browser/page/mse/coded_frame.h"

namespace browser::mse {

// Nothing that a stream may claim makes a parser keep more than this in one piece. Unit: bytes.
constexpr size_t kMaxPiece = size_t{16} << 20;

class SegmentReceiver {
 public:
  // False refuses the segment: parsing ends as with a broken one.
  virtual bool onInitSegment(const InitSegment& segment) = 0;

  // `track` is the index in the last initialization segment. Frames of a track come in decode
  // order.
  virtual void onFrame(size_t track, CodedFrame frame) = 0;

 protected:
  ~SegmentReceiver() = default;
};

// Thread: one.
class SegmentParser {
 public:
  virtual ~SegmentParser() = default;

  // Takes the next bytes of the stream and reports what has become complete. False when the stream
  // is broken: no more can be parsed until `reset`.
  virtual bool parse(const uint8_t* data, size_t size, SegmentReceiver* receiver) = 0;

  // Forgets an unfinished segment, and reports frames of it that were only waiting for the next.
  // The initialization segment stays in force.
  virtual void reset(SegmentReceiver* receiver) = 0;

  // Between the beginning of a media segment and its end.
  virtual bool isInMediaSegment() const = 0;
};

enum class Container { kIsoBmff, kWebm, kMpegAudio, kAdts };

std::unique_ptr<SegmentParser> makeSegmentParser(Container container);

}  // namespace browser::mse

#endif  // APPS_BROWSER_PAGE_MSE_SEGMENT_PARSER_H_
