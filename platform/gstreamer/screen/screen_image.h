// Still images of the screen.
#ifndef PLATFORM_GSTREAMER_SCREEN_SCREEN_IMAGE_H_
#define PLATFORM_GSTREAMER_SCREEN_SCREEN_IMAGE_H_

#include <gst/video/video.h>

#include <string>

#include "platform/gstreamer/base/gst_ref.h"
#include "vexa_types.h"

namespace vexa_gst {

// True when some part of `rect` lies on the screen.
bool isOnScreen(const VexaRect& rect);

// Options of a converter that stretches frames of the form `frame` into `rect` of a black screen;
// the caller owns them.
GstStructure* placementOptions(const VexaRect& rect, const GstVideoInfo& frame);

// Stretches the frame in `sample` into `rect` of a black screen; null: a black screen. The result
// is null when memory runs out or the frame cannot be converted.
GstRef<GstSample> composeScreen(GstSample* sample, const VexaRect& rect);

// Writes `sample` to `path` as PNG. On failure there is no file that was not there before.
bool writePng(GstSample* sample, const std::string& path);

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_SCREEN_SCREEN_IMAGE_H_
