// The seek that is under way, and what waits for its end.
#ifndef PLATFORM_GSTREAMER_URL_PENDING_SEEK_H_
#define PLATFORM_GSTREAMER_URL_PENDING_SEEK_H_

#include <gst/gst.h>

#include <optional>
#include <utility>

namespace vexa_gst {

// A flushing seek takes its time, and the framework takes one at a time. Seeks and changes of rate
// that are requested meanwhile wait; of several the last one wins. All of them are reported
// together when the last seek has ended. Not synchronised.
class PendingSeek {
 public:
  // What to seek to; a part that is absent stays as it is.
  struct Target {
    std::optional<GstClockTime> position;
    std::optional<double> rate;
  };

  // What the library is owed once nothing is under way any more.
  struct Owed {
    unsigned seeks = 0;
    bool rate = false;
  };

  bool isActive() const { return is_active_; }

  // A seek has been launched.
  void begin() { is_active_ = true; }

  // Keeps `target` for the end of the seek under way, or for the time when the media is loaded.
  void queue(const Target& target);

  // Where a seek that waits goes to.
  std::optional<GstClockTime> queuedPosition() const { return queued_.position; }

  // The seek under way has ended. Returns the one to be launched next; without a part: none.
  Target end();

  void oweSeek() { ++owed_.seeks; }
  void oweRate() { owed_.rate = true; }
  void forgetRate() { owed_.rate = false; }
  const Owed& owed() const { return owed_; }
  Owed takeOwed() { return std::exchange(owed_, {}); }

 private:
  bool is_active_ = false;
  Target queued_;
  Owed owed_;
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_PENDING_SEEK_H_
