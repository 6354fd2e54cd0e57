#include "platform/gstreamer/url/stall_watch.h"

#include <algorithm>
#include <utility>

namespace vexa_gst {

namespace {

using std::chrono::milliseconds;

// A server that is silent for 5 s may go on; one that is gone must be reported within 15 s.
// The wait for a key ends first, and names what is missing.
constexpr milliseconds kStallTimeout{11000};
// Without a source what stands still has been played, needs another way to be read, or is not
// enough to begin with.
constexpr milliseconds kPlayedTimeout{1000};
constexpr milliseconds kRepeatTimeout{2000};
constexpr milliseconds kTooLittleTimeout{3000};
// An end of stream that playbin3 has lost.
constexpr milliseconds kLostEndTimeout{500};
constexpr GstClockTime kLostEndDistance = 100 * GST_MSECOND;
// How long the other streams may take once a decoder is known to be missing.
constexpr milliseconds kStreamTimeout{1500};
constexpr milliseconds kSelectionTimeout{2000};
// A stream that ends before playback is set up may be what its set-up waits for: a still image.
constexpr milliseconds kHeldEndTimeout{300};

}  // namespace

StallWatch::StallWatch(Now now) : now_(std::move(now)), moved_at_(now_()) {}

StallWatch::Verdict StallWatch::look(const Progress& progress, const Situation& situation) {
  if (!situation.is_waiting || !(progress == last_)) {
    last_ = progress;
    restart();
    return Verdict::kFine;
  }
  const auto idle = idleTime();
  const bool is_near_end =
      situation.can_end && progress.position >= 0 && GST_CLOCK_TIME_IS_VALID(situation.duration) &&
      static_cast<GstClockTime>(progress.position) + kLostEndDistance >= situation.duration;
  if (is_near_end && idle > kLostEndTimeout) {
    return Verdict::kLostEnd;
  }
  milliseconds limit = kStallTimeout;
  if (situation.is_cut_off) {
    limit = situation.can_repeat ? kRepeatTimeout : kTooLittleTimeout;
    limit = situation.can_end ? kPlayedTimeout : limit;
  }
  return idle > limit ? Verdict::kStalled : Verdict::kFine;
}

void StallWatch::restartAt(GstClockTime position) {
  last_ = {};
  last_.position = static_cast<gint64>(position);
  restart();
}

// A truncated file and a playlist whose server has gone end like any other: only the position tells
// them apart. The sinks return the full duration once they have seen the end: the last look counts.
bool StallWatch::endsEarly(GstClockTime duration, double rate, GstClockTime distance) const {
  if (last_.position < 0) {
    return false;
  }
  const auto between_looks = static_cast<GstClockTime>(rate * static_cast<double>(distance));
  const auto position = static_cast<GstClockTime>(last_.position);
  return position + std::max(distance, between_looks) + duration / 100 < duration;
}

void StallWatch::awaitAnotherStream() {
  if (!stream_awaited_since_) {
    stream_awaited_since_ = now_();
  }
}

bool StallWatch::isAnotherStreamOverdue() const {
  return isOver(stream_awaited_since_, kStreamTimeout);
}

bool StallWatch::isSelectionOverdue() const {
  return isOver(selection_awaited_since_, kSelectionTimeout);
}

void StallWatch::awaitNothing() {
  stream_awaited_since_.reset();
  selection_awaited_since_.reset();
}

bool StallWatch::isHeldEndOverdue(std::optional<Clock::time_point> since) const {
  return isOver(since, kHeldEndTimeout);
}

bool StallWatch::isOver(const std::optional<Clock::time_point>& since,
                        Clock::duration limit) const {
  return since && now_() - *since > limit;
}

}  // namespace vexa_gst
