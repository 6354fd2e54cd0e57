// Subtitles that the engine draws itself.
#ifndef PLATFORM_GSTREAMER_SCREEN_SUBTITLE_OVERLAY_H_
#define PLATFORM_GSTREAMER_SCREEN_SUBTITLE_OVERLAY_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "platform/gstreamer/base/gst_ref.h"
#include "platform/gstreamer/screen/cue.h"

namespace vexa_gst {

// Chooses the text for each frame and hands it to the element that draws. That element enters the
// sink with the first frame for which subtitles are shown: in a sink without it, media have their
// first frame a millisecond earlier.
//
// Threads: any. `onFrame` runs on the streaming thread of the frames, so that a text appears on
// exactly the frame it belongs to, paused, backwards and after a seek.
class SubtitleOverlay {
 public:
  enum class Source { kNone, kInBand, kExternal };

  // Unit: points, on a frame 640 wide; the element scales with the frame.
  void setFontFamily(const std::string& family);

  // Returns whether the frame on the screen may look different now.
  bool show(Source source);
  void addInBand(Cue cue);
  void clearInBand();
  void setExternal(std::shared_ptr<const std::vector<Cue>> cues);

  // The time of the frames at which the media, and the times of external cues, begin.
  void setStartOffset(int64_t time);

  // Forgets the media: draws nothing, knows no cues. The font stays.
  void reset();

  // A frame of `time` is about to leave `pad`, a source pad whose peer belongs to the sink.
  void onFrame(GstPad* pad, int64_t time);

 private:
  bool insertElement(GstPad* pad) VEXA_REQUIRES(mutex_);
  std::string textAt(int64_t time) const VEXA_REQUIRES(mutex_);

  vexa::Mutex mutex_;
  GstRef<GstElement> element_ VEXA_GUARDED_BY(mutex_);  // null: not in the sink
  bool lacks_plugin_ VEXA_GUARDED_BY(mutex_) = false;
  std::string font_ VEXA_GUARDED_BY(mutex_);
  std::string drawn_ VEXA_GUARDED_BY(mutex_);
  int64_t start_offset_ VEXA_GUARDED_BY(mutex_) = 0;
  Source source_ VEXA_GUARDED_BY(mutex_) = Source::kNone;
  std::deque<Cue> in_band_ VEXA_GUARDED_BY(mutex_);
  std::shared_ptr<const std::vector<Cue>> external_ VEXA_GUARDED_BY(mutex_);
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_SCREEN_SUBTITLE_OVERLAY_H_
