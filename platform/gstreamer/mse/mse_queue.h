// Frames of one stream that the pipeline has not taken yet.
#ifndef PLATFORM_GSTREAMER_MSE_MSE_QUEUE_H_
#define PLATFORM_GSTREAMER_MSE_MSE_QUEUE_H_

#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/gstreamer/base/gst_ref.h"

namespace vexa_gst {

// How much is queued. `kReady` is enough to start with, at `kEnough` the browser may stop
// appending, `kFull` refuses more.
enum class Fill { kEmpty, kLow, kReady, kEnough, kFull };

// Bounded by bytes and by time, whichever comes first. Not thread-safe.
class MseQueue {
 public:
  struct Frame {
    GstRef<GstBuffer> buffer;
    GstRef<GstCaps> format;  // one object for all frames of a format; null: to be found out
  };

  // Unit: bytes, of frames and what keeping them costs. Never exceeded.
  explicit MseQueue(size_t max_bytes) : max_bytes_(max_bytes) {}

  // True when a frame of that size can be pushed now. A refusal makes the queue count as full
  // until something is taken out.
  bool admits(size_t size);

  // Unit: `timestamp` in nanoseconds.
  void push(Frame frame, uint64_t timestamp);
  Frame pop();
  void clear();

  bool empty() const { return frames_.empty(); }
  const Frame& front() const { return frames_.front(); }
  Fill fill() const;

 private:
  uint64_t span() const;

  const size_t max_bytes_;
  std::deque<Frame> frames_;
  size_t bytes_ = 0;
  bool has_refused_ = false;
  // Times of the newest frame that came in and that went out. Unit: nanoseconds. Frames come in
  // decode order, so the span between them wavers by the reordering, a few frames.
  uint64_t newest_in_ = 0;
  uint64_t newest_out_ = 0;
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_MSE_MSE_QUEUE_H_
