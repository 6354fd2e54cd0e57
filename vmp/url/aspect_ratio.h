// Fits a picture into the video element with its aspect ratio kept.
#ifndef VMP_URL_ASPECT_RATIO_H_
#define VMP_URL_ASPECT_RATIO_H_

#include <cstdint>

#include "vexa_types.h"

namespace vexa {

// A width or height that the engine has not reported yet.
constexpr uint32_t kUnknownSize = 0xFFFFFFFF;

// Snaps a measured display aspect ratio to the cinema or television ratio it is meant to be, so
// that rounding in the stream's size costs no bars of a pixel. Other ratios come back unchanged.
double ConvertDisplayAspectRatio(double ratio);

// What fitting found: the two ratios, and the rectangle to send.
struct FittedWindow {
  VexaRect rect;
  double layout_ratio;
  double video_ratio;
  bool compared;  // both sizes are known and the ratios were compared
  bool changed;   // they differ, and `rect` leaves room for bars
};

// Degenerate windows follow the same arithmetic as any other. Unit: pixels.
FittedWindow fitVideoWindow(const VexaRect& window, uint32_t video_width, uint32_t video_height);

}  // namespace vexa

#endif  // VMP_URL_ASPECT_RATIO_H_
