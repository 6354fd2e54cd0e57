#include "platform/gstreamer/mse/mse_queue.h"

#include <algorithm>
#include <utility>

namespace vexa_gst {

namespace {

// Unit: nanoseconds.
constexpr uint64_t kReadySpan = 500 * GST_MSECOND;
constexpr uint64_t kEnoughSpan = 2 * GST_SECOND;
constexpr uint64_t kMaxSpan = 10 * GST_SECOND;

// What a frame costs besides its bytes, rounded up: buffer, memory, place in the queue. It bounds
// the number of tiny frames. Unit: bytes.
constexpr size_t kFrameCost = 512;

size_t costOf(size_t size) { return size + kFrameCost; }

}  // namespace

bool MseQueue::admits(size_t size) {
  const bool has_room = span() < kMaxSpan && costOf(size) <= max_bytes_ - bytes_;
  has_refused_ = !has_room;
  return has_room;
}

void MseQueue::push(Frame frame, uint64_t timestamp) {
  if (frames_.empty() && newest_in_ == newest_out_) {
    newest_out_ = timestamp;
  }
  newest_in_ = std::max(newest_in_, timestamp);
  bytes_ += costOf(gst_buffer_get_size(frame.buffer.get()));
  frames_.push_back(std::move(frame));
}

MseQueue::Frame MseQueue::pop() {
  Frame frame = std::move(frames_.front());
  frames_.pop_front();
  has_refused_ = false;
  bytes_ -= costOf(gst_buffer_get_size(frame.buffer.get()));
  newest_out_ = std::max(newest_out_, GST_BUFFER_PTS(frame.buffer.get()));
  return frame;
}

void MseQueue::clear() {
  frames_.clear();
  bytes_ = 0;
  has_refused_ = false;
  newest_in_ = newest_out_ = 0;
}

// A step back in time without a seek leaves the newest frames where they were: the span is then 0,
// and the bytes alone bound the queue.
uint64_t MseQueue::span() const {
  return newest_in_ > newest_out_ && !frames_.empty() ? newest_in_ - newest_out_ : 0;
}

Fill MseQueue::fill() const {
  if (frames_.empty()) {
    return Fill::kEmpty;
  }
  const uint64_t queued = span();
  if (has_refused_ || queued >= kMaxSpan) {
    return Fill::kFull;
  }
  if (queued >= kEnoughSpan || bytes_ >= max_bytes_ / 2) {
    return Fill::kEnough;
  }
  return queued >= kReadySpan ? Fill::kReady : Fill::kLow;
}

}  // namespace vexa_gst
