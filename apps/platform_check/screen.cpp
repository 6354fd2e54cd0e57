#include "apps/platform_check/screen.h"

#include <cstdlib>
#include <vector>

#include "apps/platform_check/harness.h"
#include "apps/platform_check/platform.h"
#include "vexa_screen.h"

namespace check {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kEdge = 4;      // pixels next to an edge may be of either side
constexpr int kDarkest = 40;  // of what counts as shown; video black is not quite 0

struct Count {
  int inside = 0;  // pixels that are not black
  int outside = 0;
};

Count countPixels(const std::vector<unsigned char>& rgba, const VexaRect& rect) {
  Count count;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::size_t at = 4 * static_cast<std::size_t>(y * kWidth + x);
      if (rgba[at] < kDarkest && rgba[at + 1] < kDarkest && rgba[at + 2] < kDarkest) {
        continue;
      }
      const bool inside = x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
      const bool outside = x < rect.x - kEdge || x >= rect.x + rect.w + kEdge ||
                           y < rect.y - kEdge || y >= rect.y + rect.h + kEdge;
      count.inside += inside ? 1 : 0;
      count.outside += outside ? 1 : 0;
    }
  }
  return count;
}

}  // namespace

void requireScreen() {
  if (findInPlatform("vexa_screen_read") == nullptr) {
    skip("the platform has no vexa_screen_read");
  }
  if (void* const found = findInPlatform("vexa_screen_allow_windows"); found != nullptr) {
    reinterpret_cast<decltype(&vexa_screen_allow_windows)>(found)(0);
  }
}

void expectShownIn(const VexaRect& rect) {
  const auto read =
      reinterpret_cast<decltype(&vexa_screen_read)>(findInPlatform("vexa_screen_read"));
  std::vector<unsigned char> rgba(4 * static_cast<std::size_t>(kWidth * kHeight));
  unsigned int serial = 0;
  Count count;
  for (const Time begin = now(); secondsSince(begin) < 5;) {
    VexaRect changed = {};
    if (read(rgba.data(), &serial, &changed) == 0) {
      count = countPixels(rgba, rect);
    }
    if (count.inside > rect.w * rect.h / 4 && count.outside == 0) {
      return;
    }
    elapse(milliseconds(20));
  }
  fail("of the rectangle %d,%d %dx%d %d pixels are lit, and %d outside of it", rect.x, rect.y,
       rect.w, rect.h, count.inside, count.outside);
}

}  // namespace check
