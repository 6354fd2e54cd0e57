#include "apps/browser/page/tuner_picture.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace browser {
namespace {

using Colour = std::array<unsigned char, 4>;

constexpr std::array<Colour, 8> kBars = {{{192, 192, 192, 255},
                                          {192, 192, 0, 255},
                                          {0, 192, 192, 255},
                                          {0, 192, 0, 255},
                                          {192, 0, 192, 255},
                                          {192, 0, 0, 255},
                                          {0, 0, 192, 255},
                                          {32, 32, 32, 255}}};
constexpr Colour kBlack = {0, 0, 0, 255};
constexpr Colour kBand = {16, 16, 16, 255};
constexpr Colour kMark = {240, 240, 240, 255};
constexpr int kMarks = 16;

// Fills the part of the rectangle that lies on the screen, and returns it.
VexaRect fill(unsigned char* rgba, const VexaRect& rect, const Colour& colour) {
  const int left = std::clamp(rect.x, 0, kTunerWidth);
  const int top = std::clamp(rect.y, 0, kTunerHeight);
  const int right =
      static_cast<int>(std::clamp<int64_t>(int64_t{rect.x} + rect.w, left, kTunerWidth));
  const int bottom =
      static_cast<int>(std::clamp<int64_t>(int64_t{rect.y} + rect.h, top, kTunerHeight));
  for (int y = top; y < bottom; ++y) {
    unsigned char* pixel = rgba + ptrdiff_t{4} * (ptrdiff_t{y} * kTunerWidth + left);
    for (int x = left; x < right; ++x, pixel += 4) {
      std::memcpy(pixel, colour.data(), colour.size());
    }
  }
  return {left, top, right - left, bottom - top};
}

// The strip `index` of `count` that divide `rect` from left to right.
VexaRect strip(const VexaRect& rect, int index, int count) {
  const int left = static_cast<int>(int64_t{rect.w} * index / count);
  const int right = static_cast<int>(int64_t{rect.w} * (index + 1) / count);
  return {rect.x + left, rect.y, right - left, rect.h};
}

}  // namespace

void paintTuner(unsigned char* rgba, const VexaRect& rect, int channel) {
  fill(rgba, {0, 0, kTunerWidth, kTunerHeight}, kBlack);
  if (channel < 0) {
    return;
  }
  constexpr int kCount = static_cast<int>(kBars.size());
  for (int bar = 0; bar < kCount; ++bar) {
    fill(rgba, strip(rect, bar, kCount), kBars[static_cast<size_t>((bar + channel) % kCount)]);
  }
}

VexaRect paintTunerBand(unsigned char* rgba, const VexaRect& rect, unsigned int phase) {
  const VexaRect band{rect.x, rect.y + rect.h * 5 / 6, rect.w, rect.h / 12};
  const VexaRect painted = fill(rgba, band, kBand);
  fill(rgba, strip(band, static_cast<int>(phase) % kMarks, kMarks), kMark);
  return painted;
}

}  // namespace browser
