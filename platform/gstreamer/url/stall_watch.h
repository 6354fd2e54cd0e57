// Faults that show only by what does not happen.
#ifndef PLATFORM_GSTREAMER_URL_STALL_WATCH_H_
#define PLATFORM_GSTREAMER_URL_STALL_WATCH_H_

#include <gst/gst.h>

#include <chrono>
#include <functional>
#include <optional>

namespace vexa_gst {

// Compares what moves in a pipeline from one look to the next, and keeps the time limits of the
// steps of loading. Looks come ten times a second. Not synchronised.
class StallWatch {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  // What moves while a pipeline is alive.
  struct Progress {
    gint64 position = -1;  // shown; Unit: nanoseconds
    gint64 bytes = -1;     // fetched
    int buffered = -1;     // fill of the buffers
    unsigned messages = 0;
    bool operator==(const Progress& other) const {
      return position == other.position && bytes == other.bytes && buffered == other.buffered &&
             messages == other.messages;
    }
  };

  // What the pipeline is doing at a look.
  struct Situation {
    bool is_waiting = false;  // loading, seeking or playing: something must move
    bool can_end = false;     // plays forward, undisturbed
    GstClockTime duration = GST_CLOCK_TIME_NONE;
    bool is_cut_off = false;  // nothing more is fetched
    bool can_repeat = false;  // it can be fetched again then, in another way
  };

  enum class Verdict {
    kFine,
    kStalled,
    kLostEnd,  // stands at the end of the media, whose end of stream was lost
  };

  // How far before the duration media may end that states its duration exactly.
  static constexpr GstClockTime kEarlyEnd = 2 * GST_SECOND;

  // `now` is the clock; a test holds its own.
  explicit StallWatch(Now now = Clock::now);

  Verdict look(const Progress& progress, const Situation& situation);

  // How long nothing has moved.
  Clock::duration idleTime() const { return now_() - moved_at_; }

  // Something else was requested: it gets the full time to take effect.
  void restart() { moved_at_ = now_(); }

  // Playback goes on at `position`.
  void restartAt(GstClockTime position);

  // True when the end of stream comes more than `distance` of playback, at a positive `rate`, and a
  // hundredth of the duration before the end of the media.
  bool endsEarly(GstClockTime duration, double rate, GstClockTime distance = kEarlyEnd) const;

  // A decoder is missing; another stream of the media may still be coming.
  void awaitAnotherStream();
  bool isAnotherStreamOverdue() const;

  // A selection of streams was sent and must be confirmed.
  void awaitSelection() { selection_awaited_since_ = now_(); }
  bool isSelectionAwaited() const { return selection_awaited_since_.has_value(); }
  bool isSelectionOverdue() const;

  // Loading is over.
  void awaitNothing();

  // True when an end of stream that was held back since then need not wait any longer.
  bool isHeldEndOverdue(std::optional<Clock::time_point> since) const;

 private:
  bool isOver(const std::optional<Clock::time_point>& since, Clock::duration limit) const;

  const Now now_;
  Progress last_;
  Clock::time_point moved_at_;
  std::optional<Clock::time_point> stream_awaited_since_;
  std::optional<Clock::time_point> selection_awaited_since_;
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_STALL_WATCH_H_
