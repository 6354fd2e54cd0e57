// Fragmented MP4 as a byte stream of Media Source Extensions.
#ifndef APPS_BROWSER_PAGE_MSE_ISOBMFF_PARSER_H_
#define APPS_BROWSER_PAGE_MSE_ISOBMFF_PARSER_H_

#include <optional>
#include <vector>

#include "apps/browser/page/mse/isobmff_fragment.h"
#include "apps/browser/page/mse/isobmff_movie.h"
#include "apps/browser/page/mse/segment_parser.h"

namespace browser::mse {

// Frames are reported as soon as their bytes are there; an `mdat` is never kept whole.
class IsoBmffParser final : public SegmentParser {
 public:
  bool parse(const uint8_t* data, size_t size, SegmentReceiver* receiver) override;
  void reset(SegmentReceiver* receiver) override;
  bool isInMediaSegment() const override;

 private:
  enum class Step { kDone, kNeedsMore, kBroken };

  Step takeNext(SegmentReceiver* receiver);
  Step takeBox(SegmentReceiver* receiver);
  Step takeMovie(ByteReader body, SegmentReceiver* receiver);
  Step takeFragment(ByteReader body);
  Step takeSample(SegmentReceiver* receiver);
  bool emit(const Sample& sample, SegmentReceiver* receiver) const;
  size_t available() const { return pending_.size() - used_; }
  void use(size_t size);

  std::vector<uint8_t> pending_;
  size_t used_ = 0;                   // of the pending bytes
  uint64_t position_ = 0;             // of the first pending byte that is not used, in the stream
  uint64_t skip_until_ = 0;           // the end of a box that nobody looks at
  std::optional<uint64_t> data_end_;  // of the `mdat` that is being read
  bool has_segment_begun_ = false;    // by a box that stands before `moof`
  std::optional<Movie> movie_;
  std::vector<uint64_t> decode_ends_;
  std::vector<Sample> samples_;  // of the fragment, in the order of their bytes
  size_t next_sample_ = 0;
};

}  // namespace browser::mse

#endif  // APPS_BROWSER_PAGE_MSE_ISOBMFF_PARSER_H_
