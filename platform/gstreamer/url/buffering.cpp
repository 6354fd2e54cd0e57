#include "platform/gstreamer/url/buffering.h"

#include <algorithm>
#include <utility>

namespace vexa_gst {

namespace {

constexpr GstClockTime kFirstFill = 300 * GST_MSECOND;
constexpr GstClockTime kRefill = 3 * GST_SECOND;
// Decoders and sinks take this much at once when playback begins, and play it meanwhile.
constexpr std::chrono::milliseconds kDryTimeout{500};

}  // namespace

void Buffering::onMessage(const void* element, int percent, bool is_moving) {
  if (percent >= 100) {
    percents_.erase(element);
    is_flowing_ = true;
    return;
  }
  percents_[element] = percent;
  // The level jumps then: demuxers read here and there in a file.
  is_flowing_ = is_flowing_ && !is_moving;
}

void Buffering::look(const FetchedMedia& fetched, bool is_playing, Clock::time_point now) {
  const Clock::duration elapsed = now - std::exchange(looked_, now);
  const bool was_empty = std::exchange(was_empty_, fetched.is_empty);
  if (!is_playing || percents_.empty()) {
    empty_for_ = {};
    was_empty_ = false;
  } else if (!fetched.is_empty) {
    empty_for_ = std::max(empty_for_ - elapsed, Clock::duration{});
  } else if (was_empty) {
    empty_for_ += elapsed;
  }
  if (empty_for_ >= kDryTimeout) {
    is_flowing_ = false;
    is_refilling_ = true;
  } else if (fetched.time && *fetched.time >= wantedTime()) {
    is_flowing_ = true;
  }
}

void Buffering::finish() {
  percents_.clear();
  is_flowing_ = true;
}

GstClockTime Buffering::wantedTime() const { return is_refilling_ ? kRefill : kFirstFill; }

int Buffering::progress() const {
  int sum = 0;
  for (const auto& [element, percent] : percents_) {
    sum += percent;
  }
  return sum;
}

}  // namespace vexa_gst
