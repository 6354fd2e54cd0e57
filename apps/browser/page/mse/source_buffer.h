// What a SourceBuffer keeps: its track buffers, filled by the coded frame processing of Media
// Source Extensions.
#ifndef APPS_BROWSER_PAGE_MSE_SOURCE_BUFFER_H_
#define APPS_BROWSER_PAGE_MSE_SOURCE_BUFFER_H_

#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "apps/browser/page/mse/segment_parser.h"
#include "apps/browser/page/mse/track_buffer.h"

namespace browser::mse {

// What the type of a SourceBuffer says about its segments.
struct SegmentType {
  Container container = Container::kIsoBmff;
  bool allows_video = true;
  bool allows_audio = true;
};

// Thread: one. Times in seconds.
class SourceBuffer final : private SegmentReceiver {
 public:
  struct Track {
    TrackInfo info;
    TrackBuffer buffer;

    std::deque<CodedFrame> arrived;  // not processed yet

    // State of the coded frame processing.
    std::optional<double> last_decode_time;
    double last_duration = 0;
    std::optional<double> highest_end;
    bool needs_key = true;
  };

  explicit SourceBuffer(const SegmentType& type) { changeType(type); }
  SourceBuffer(const SourceBuffer&) = delete;
  SourceBuffer& operator=(const SourceBuffer&) = delete;

  // Segments of another type follow. What is buffered stays.
  void changeType(const SegmentType& type);

  // What an append brought.
  struct Outcome {
    bool is_broken = false;  // the rest was not looked at; `resetParser` is due
    bool has_init = false;   // at least one initialization segment was read
  };
  Outcome append(const uint8_t* data, size_t size);

  void resetParser();
  bool isParsingMedia() const { return parser_->isInMediaSegment(); }

  void setMode(bool is_sequence);
  void setTimestampOffset(double offset);
  double timestampOffset() const { return timestamp_offset_; }
  void setAppendWindow(double start, double end);

  void remove(double start, double end);

  // Makes room for `size` bytes: gives up what is far from `now`, first what was played. False when
  // the buffer is full all the same.
  bool makeRoom(size_t size, double now);

  // Changes whenever frames may have been taken away that a player has been given already.
  unsigned removals() const { return removals_; }

  // Where every track has frames. At the end of the stream every track lasts as long as the
  // longest.
  TimeRanges buffered(bool has_ended) const;
  double highestEnd() const;
  // The highest time at which a frame begins; 0 when there is none.
  double highestStart() const;

  // Of the last initialization segment. 0: unknown, or none yet.
  double duration() const { return duration_; }
  const std::vector<Track>& tracks() const { return tracks_; }

 private:
  bool onInitSegment(const InitSegment& segment) override;
  void onFrame(size_t track, CodedFrame frame) override;

  bool isExpected(const InitSegment& segment) const;
  void processArrived();
  void startGroup(double presentation_time);
  void processFrame(Track* track, CodedFrame frame);
  void breakTimeline();
  size_t bytes() const;
  bool fits(size_t size) const;

  SegmentType type_;
  std::unique_ptr<SegmentParser> parser_;
  bool has_init_ = false;  // since the type was set
  Outcome outcome_;
  size_t arrived_bytes_ = 0;  // of the frames of this append
  std::vector<Track> tracks_;
  double duration_ = 0;
  bool is_sequence_ = false;
  double timestamp_offset_ = 0;
  double window_start_ = 0;
  double window_end_ = std::numeric_limits<double>::infinity();
  std::optional<double> group_start_;
  double group_end_ = 0;
  unsigned removals_ = 0;
};

}  // namespace browser::mse

#endif  // APPS_BROWSER_PAGE_MSE_SOURCE_BUFFER_H_
