// The screen as pixels in memory of the host, read again and again.
#ifndef PLATFORM_GSTREAMER_SCREEN_SCREEN_READER_H_
#define PLATFORM_GSTREAMER_SCREEN_SCREEN_READER_H_

#include <gst/video/video.h>

#include <memory>

#include "base/mutex.h"
#include "platform/gstreamer/base/gst_ref.h"
#include "vexa_types.h"

namespace vexa_gst {

// Numbers what the screen shows, and writes it where it differs from what a host has.
// Threads: any; one reads at a time.
class ScreenReader {
 public:
  // As `vexa_screen_read`, for a screen that shows `sample` in `rect`; null: black.
  int read(GstSample* sample, const VexaRect& rect, unsigned char* rgba, unsigned int* serial,
           VexaRect* changed);

 private:
  struct FreeConverter {
    void operator()(GstVideoConverter* converter) const { gst_video_converter_free(converter); }
  };

  bool prepareConverter(GstSample* sample, const VexaRect& rect) VEXA_REQUIRES(mutex_);
  bool convert(GstBuffer* frame, unsigned char* rgba) VEXA_REQUIRES(mutex_);

  vexa::Mutex mutex_;
  // Of what is shown, and the first one with the present rectangle.
  unsigned int serial_ VEXA_GUARDED_BY(mutex_) = 0;
  unsigned int placed_at_ VEXA_GUARDED_BY(mutex_) = 0;
  // Null: black. Held, so that its address stays its name.
  GstRef<GstBuffer> frame_ VEXA_GUARDED_BY(mutex_);
  // 0 in size when no part of a frame is on the screen.
  VexaRect rect_ VEXA_GUARDED_BY(mutex_){0, 0, 0, 0};

  // Of the last frame that was converted.
  GstVideoInfo frame_info_ VEXA_GUARDED_BY(mutex_);
  VexaRect converter_rect_ VEXA_GUARDED_BY(mutex_){0, 0, 0, 0};
  std::unique_ptr<GstVideoConverter, FreeConverter> converter_ VEXA_GUARDED_BY(mutex_);
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_SCREEN_SCREEN_READER_H_
