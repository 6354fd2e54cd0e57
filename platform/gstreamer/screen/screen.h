// The 1280x720 screen of a player.
#ifndef PLATFORM_GSTREAMER_SCREEN_SCREEN_H_
#define PLATFORM_GSTREAMER_SCREEN_SCREEN_H_

#include <functional>
#include <memory>
#include <string>

#include "base/mutex.h"
#include "platform/gstreamer/base/gst_ref.h"
#include "platform/gstreamer/screen/screen_size.h"
#include "platform/gstreamer/screen/subtitle_overlay.h"
#include "vexa_types.h"

namespace vexa_gst {

// Shows frames, stretched into a rectangle of a black screen: in a window where DISPLAY is set,
// else nowhere. Either way the screen can be saved as an image.
//
// A screen outlives the sinks it makes; its rectangle applies to the present sink and to every
// later one. Threads: any; nothing here waits for a streaming thread.
class Screen {
 public:
  // `caps_changed` runs on a streaming thread when the size of the frames may have changed, and
  // must only pass the word on.
  explicit Screen(std::function<void()> caps_changed);
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  ~Screen();

  // Where frames become such that text can be drawn into them. Each converter that negotiates
  // delays the first frame by milliseconds.
  enum class Conversion { kInSink, kBeforeSink };

  // A new sink for raw video, floating, for one pipeline. Null when plugins are missing.
  GstElement* makeSink(Conversion conversion);

  // The pipeline of the present sink is gone: the screen turns black, hiding and subtitles end.
  void releaseSink();

  // First frame rendered: this becomes the active screen.
  void onFirstFrame();

  // False for a rectangle that is too large to be shown.
  bool setRect(const VexaRect& rect);

  // Blanks the video without a change of the rectangle.
  void setHidden(bool hidden);

  // True when a change of rectangle reaches the viewer with the next frame only.
  bool needsFrameToUpdate();

  // False before the first frame.
  bool frameSize(FrameSize* size);

  // The sink, for questions about its position. Null without one.
  GstRef<GstElement> sink();

  SubtitleOverlay& subtitles() { return subtitles_; }

  // Writes the screen that a viewer sees to a PNG file: of those with their rectangle on it, the
  // one that showed its first frame last.
  static bool savePng(const std::string& path);

  // As `vexa_screen_read`.
  static int read(unsigned char* rgba, unsigned int* serial, VexaRect* changed);

  // Whether sinks that are made from now on open a window where they find a display.
  static void allowWindows(bool allowed);

 private:
  // What a viewer sees: a frame, null for none, and its place.
  struct View {
    GstRef<GstSample> frame;
    VexaRect rect{0, 0, kScreenWidth, kScreenHeight};
  };

  // What the probes of one sink hold. The sink may live on while its pipeline is being stopped.
  struct Hooks {
    Hooks(Screen* owner, GstPad* frames)
        : screen(owner), upright(GST_PAD(gst_object_ref(frames))) {}
    GstCaps* shownCaps() {
      const vexa::MutexLock lock(mutex);
      return gst_pad_get_current_caps(upright.get());
    }

    vexa::Mutex mutex;
    Screen* screen VEXA_GUARDED_BY(mutex);          // null once the sink has been released
    GstRef<GstPad> upright VEXA_GUARDED_BY(mutex);  // frames leave it as they are shown
    bool is_turning VEXA_GUARDED_BY(mutex) = false;
  };

  static GstPadProbeReturn onBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer hooks);
  static GstPadProbeReturn onEvent(GstPad* pad, GstPadProbeInfo* info, gpointer hooks);
  static void insertTurn(const std::shared_ptr<Hooks>& hooks) VEXA_REQUIRES(hooks->mutex);
  static void addProbe(GstPad* pad, GstPadProbeType type, GstPadProbeCallback callback,
                       const std::shared_ptr<Hooks>& hooks);
  static bool capture(View* view);
  bool isSeen();
  bool captureFrame(View* view);
  GstRef<GstPad> addOutput(GstBin* bin) VEXA_REQUIRES(mutex_);
  GstRef<GstPad> addWindow(GstBin* bin) VEXA_REQUIRES(mutex_);
  void placeFrame() VEXA_REQUIRES(mutex_);

  const std::function<void()> caps_changed_;
  SubtitleOverlay subtitles_;

  vexa::Mutex mutex_;
  VexaRect rect_ VEXA_GUARDED_BY(mutex_){0, 0, kScreenWidth, kScreenHeight};
  bool hidden_ VEXA_GUARDED_BY(mutex_) = false;
  bool has_frame_ VEXA_GUARDED_BY(mutex_) = false;
  std::shared_ptr<Hooks> hooks_ VEXA_GUARDED_BY(mutex_);  // of the present sink
  GstRef<GstElement> sink_ VEXA_GUARDED_BY(mutex_);       // what the pipeline gets: a bin
  GstRef<GstElement> output_ VEXA_GUARDED_BY(mutex_);     // the element at its end
  // Places the frame in the window; null without a window.
  GstRef<GstPad> compositor_pad_ VEXA_GUARDED_BY(mutex_);
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_SCREEN_SCREEN_H_
