// Whether enough has been fetched to play.
#ifndef PLATFORM_GSTREAMER_URL_BUFFERING_H_
#define PLATFORM_GSTREAMER_URL_BUFFERING_H_

#include <gst/gst.h>

#include <chrono>
#include <map>
#include <optional>

namespace vexa_gst {

// What the pipeline holds that has been fetched and not yet played.
struct FetchedMedia {
  std::optional<GstClockTime> time;  // where it is known
  bool is_empty = false;             // nothing
};

// Playback begins when a short time of media is there, so that the first picture does not wait for
// a buffer that a slow line takes seconds to fill. A line that has run dry once is too slow for
// that: from then on more is fetched before playback goes on.
//
// Elements report in percent how full they are. That decides when to begin, but for demuxers of
// segmented media, which count whole segments: for them the time does. It does not decide when to
// stop, because demuxers of single files read ahead to where the line has come.
class Buffering {
 public:
  using Clock = std::chrono::steady_clock;

  // An element reports how full it is. Unit: percent, of `wantedTime` for single files.
  // `is_moving`: media are being loaded or sought in.
  void onMessage(const void* element, int percent, bool is_moving);

  // Called regularly, and after each message, before `isHolding` is asked.
  void look(const FetchedMedia& fetched, bool is_playing, Clock::time_point now);

  // Nothing more is coming: what is there is played.
  void finish();

  // Another position is played from.
  void restart() { is_flowing_ = false; }

  // Playback has to wait.
  bool isHolding() const { return !percents_.empty() && !is_flowing_; }

  // How much is to be there before playback goes on. Unit: nanoseconds.
  GstClockTime wantedTime() const;

  // A number that changes while something is fetched.
  int progress() const;

 private:
  std::map<const void*, int> percents_;  // below 100; by element
  bool is_flowing_ = false;              // enough had been fetched
  bool is_refilling_ = false;            // the line has run dry
  bool was_empty_ = false;               // when it was looked at
  Clock::time_point looked_;
  Clock::duration empty_for_{};  // less the time in which there was something
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_BUFFERING_H_
