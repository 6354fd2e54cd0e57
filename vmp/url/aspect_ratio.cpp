#include "vmp/url/aspect_ratio.h"

#include <cmath>

#include "vmp/numeric.h"

namespace vexa {
namespace {

// Ratios from `from` on and below `below` mean `ratio`. The bounds are single precision, widened
// for the comparison: 1.23 stands for 1.2300000190734863.
struct RatioRow {
  float from;
  float below;
  double ratio;
};

constexpr RatioRow kRatios[] = {
    {1.23F, 1.27F, 1.25}, {1.30F, 1.37F, 4.0 / 3.0}, {1.45F, 1.55F, 1.5},
    {1.55F, 1.65F, 1.6},  {1.65F, 1.70F, 5.0 / 3.0}, {1.74F, 1.82F, 16.0 / 9.0},
    {1.82F, 1.88F, 1.85}, {2.15F, 2.22F, 2.2},       {2.23F, 2.30F, 2.25},
    {2.30F, 2.37F, 2.35}, {2.37F, 2.45F, 2.4},
};

// Ratios closer than this are shown without bars.
constexpr double kSameRatio = 0.01;

// Where a strip of length `inner` begins so that it lies in the middle of `outer`.
int32_t centred(int32_t start, int32_t outer, int32_t inner) {
  return static_cast<int32_t>(int64_t{start} + (int64_t{outer} - inner) / 2);
}

bool isUnknown(const VexaRect& window, uint32_t width, uint32_t height) {
  return width == kUnknownSize || height == kUnknownSize || (width == 0 && height == 0) ||
         (window.w == 0 && window.h == 0);
}

// Sizes are divided as signed numbers; a zero divisor gives an infinite ratio.
double ratioOf(int32_t width, int32_t height) {
  return static_cast<double>(width) / static_cast<double>(height);
}

}  // namespace

double ConvertDisplayAspectRatio(double ratio) {
  for (const RatioRow& row : kRatios) {
    if (ratio >= static_cast<double>(row.from) && ratio < static_cast<double>(row.below)) {
      return row.ratio;
    }
  }
  return ratio;
}

FittedWindow fitVideoWindow(const VexaRect& window, uint32_t video_width, uint32_t video_height) {
  FittedWindow fitted = {window, 0.0, 0.0, false, false};
  if (isUnknown(window, video_width, video_height)) {
    return fitted;
  }
  fitted.compared = true;
  fitted.layout_ratio = ratioOf(window.w, window.h);
  fitted.video_ratio = ConvertDisplayAspectRatio(
      ratioOf(static_cast<int32_t>(video_width), static_cast<int32_t>(video_height)));
  if (std::fabs(fitted.layout_ratio - fitted.video_ratio) < kSameRatio) {
    return fitted;
  }
  fitted.changed = true;
  VexaRect& rect = fitted.rect;
  if (fitted.layout_ratio > fitted.video_ratio) {  // bars left and right
    rect.w = toInt32(window.h * fitted.video_ratio);
    rect.x = centred(window.x, window.w, rect.w);
  } else {  // bars above and below
    rect.h = toInt32(window.w / fitted.video_ratio);
    rect.y = centred(window.y, window.h, rect.h);
  }
  return fitted;
}

}  // namespace vexa
