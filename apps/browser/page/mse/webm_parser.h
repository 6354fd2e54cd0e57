// WebM as a byte stream of Media Source Extensions.
#ifndef APPS_BROWSER_PAGE_MSE_WEBM_PARSER_H_
#define APPS_BROWSER_PAGE_MSE_WEBM_PARSER_H_

#include <optional>
#include <vector>

#include "apps/browser/page/mse/segment_parser.h"
#include "apps/browser/page/mse/webm_elements.h"

namespace browser::mse {

// Blocks seldom say how long they last: a frame is reported when the next one of its track has
// come, or the cluster ends.
class WebmParser final : public SegmentParser {
 public:
  bool parse(const uint8_t* data, size_t size, SegmentReceiver* receiver) override;
  void reset(SegmentReceiver* receiver) override;
  bool isInMediaSegment() const override { return in_cluster_; }

 private:
  enum class Step { kDone, kNeedsMore, kBroken };

  struct Track {
    WebmTrack description;
    std::optional<CodedFrame> held;  // its duration, when it is not 0, is what its block says
    double last_duration = 0;        // of the frame before. Unit: seconds
  };

  struct Block {
    ByteReader body;
    double duration = 0;      // Unit: seconds; 0: unknown
    bool is_grouped = false;  // its own flags don't say then whether it is a key frame
    bool is_key = false;
  };

  Step takeNext(SegmentReceiver* receiver);
  Step takeOuter(const WebmHeader& header, size_t header_size, SegmentReceiver* receiver);
  Step takeWhole(const WebmHeader& header, size_t header_size, SegmentReceiver* receiver);
  Step readWhole(WebmId id, ByteReader body, SegmentReceiver* receiver);
  Step announce(SegmentReceiver* receiver);
  bool takeGroup(ByteReader body, SegmentReceiver* receiver);
  bool takeBlock(Block block, SegmentReceiver* receiver);
  void report(Track* track, double measured_duration, SegmentReceiver* receiver);
  void endCluster(SegmentReceiver* receiver);
  size_t available() const { return pending_.size() - used_; }
  void use(size_t size);

  std::vector<uint8_t> pending_;
  size_t used_ = 0;          // of the pending bytes
  uint64_t position_ = 0;    // of the first pending byte that is not used, in the stream
  uint64_t skip_until_ = 0;  // the end of an element that nobody looks at
  bool in_cluster_ = false;
  uint64_t cluster_end_ = 0;      // `kUnknownSize`: the next outer element ends it
  uint64_t cluster_time_ = 0;     // Unit: ticks
  std::optional<WebmInfo> info_;  // of the headers that are being read
  std::optional<std::vector<WebmTrack>> headers_;
  double scale_ = 0;  // in force. Unit: seconds a tick; 0: no headers yet
  std::vector<Track> tracks_;
};

}  // namespace browser::mse

#endif  // APPS_BROWSER_PAGE_MSE_WEBM_PARSER_H_
