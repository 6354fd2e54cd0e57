// The frames of one track that are kept for playback.
#ifndef APPS_BROWSER_PAGE_MSE_TRACK_BUFFER_H_
#define APPS_BROWSER_PAGE_MSE_TRACK_BUFFER_H_

#include <map>

#include "apps/browser/page/mse/coded_frame.h"
#include "apps/browser/page/mse/time_ranges.h"

namespace browser::mse {

class TrackBuffer {
 public:
  // A key frame and what depends on it, in decode order. Whatever leaves a group takes the rest of
  // the group with it.
  struct Group {
    std::vector<FramePtr> frames;  // never empty
    uint64_t id = 0;               // never used twice in a buffer
    double start = 0;              // of presentation. Unit of both: seconds
    double end = 0;
  };
  // By presentation time of the key frame.
  using Groups = std::map<double, Group>;

  const Groups& groups() const { return groups_; }
  const TimeRanges& ranges() const;
  // Unit: bytes, with what keeping the frames costs.
  size_t bytes() const { return bytes_; }
  // Where the last frame ends; 0 when there is none. Unit: seconds.
  double highestEnd() const;

  // Appends a frame: a key frame begins a group, another one continues the group of the last key
  // frame. False when that group has lost frames since: the frame is not kept.
  bool add(CodedFrame frame);

  // Removes frames that begin in the range, and those that depend on them.
  void remove(double start, double end) { removeFrames(start, end, 0); }

  // The same, but spares the group that is being appended to.
  void removeOthers(double start, double end) { removeFrames(start, end, appending_); }

 private:
  void removeFrames(double start, double end, uint64_t spared_group);
  Groups::iterator cut(Groups::iterator group, size_t size);

  Groups groups_;
  uint64_t last_id_ = 0;
  uint64_t appending_ = 0;    // id of the group that frames are added to; 0: none
  double appending_key_ = 0;  // its place in the map
  double longest_group_ = 0;  // how far any group reaches before and after its key. Unit: seconds
  size_t bytes_ = 0;
  mutable bool are_ranges_known_ = true;
  mutable TimeRanges ranges_;
};

}  // namespace browser::mse

#endif  // APPS_BROWSER_PAGE_MSE_TRACK_BUFFER_H_
