#include "apps/platform_check/screen.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "apps/platform_check/platform.h"
#include "vexa_screen.h"

namespace check {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kEdge = 1;      // a plane of a box may begin at even pixels only
constexpr int kMargin = 16;   // from an edge that is dark in the picture itself
constexpr int kNearEdge = 8;  // what is lit so far from the whole screen's edge, is lit at it
constexpr VexaRect kWhole = {0, 0, kWidth, kHeight};
constexpr int kDarkest = 40;  // of what counts as shown; video black is not quite 0
constexpr int kStep = 2;      // one of so many lines and columns is looked at, but for the edges
constexpr int kWeight = kStep * kStep;
constexpr double kPatience = 4;
constexpr milliseconds kPause{40};

// Which pixels are not black.
struct Lit {
  int inside = 0;
  int outside = 0;
  int left = kWidth;  // of those inside; `right` and `bottom` lie after them
  int top = kHeight;
  int right = 0;
  int bottom = 0;

  // The later picture, and the bounds of both.
  Lit joined(const Lit& later) const {
    return {later.inside,
            later.outside,
            std::min(left, later.left),
            std::min(top, later.top),
            std::max(right, later.right),
            std::max(bottom, later.bottom)};
  }
};

// Whether every line and column counts there, on one axis of a rectangle.
bool isNearEdge(int at, int start, int size) {
  return std::abs(at - start) <= kNearEdge || std::abs(at - (start + size)) <= kNearEdge;
}

class Screen {
 public:
  // False: nothing has changed.
  bool read() {
    const auto read =
        reinterpret_cast<decltype(&vexa_screen_read)>(findInPlatform("vexa_screen_read"));
    VexaRect changed = {};
    return read(rgba_.data(), &serial_, &changed) == 0;
  }

  Lit count(const VexaRect& rect) const {
    Lit lit;
    for (int y = 0; y < kHeight; ++y) {
      if (y % kStep != 0 && !isNearEdge(y, rect.y, rect.h)) {
        continue;
      }
      for (int x = 0; x < kWidth; ++x) {
        if ((x % kStep == 0 || isNearEdge(x, rect.x, rect.w)) && isLit(x, y)) {
          add(x, y, rect, &lit);
        }
      }
    }
    return lit;
  }

  const std::vector<unsigned char>& pixels() const { return rgba_; }

 private:
  bool isLit(int x, int y) const {
    const std::size_t at = 4 * static_cast<std::size_t>(y * kWidth + x);
    return rgba_[at] >= kDarkest || rgba_[at + 1] >= kDarkest || rgba_[at + 2] >= kDarkest;
  }

  static void add(int x, int y, const VexaRect& rect, Lit* lit) {
    const int weight = x % kStep == 0 && y % kStep == 0 ? kWeight : 0;
    if (x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h) {
      lit->inside += weight;
      lit->left = std::min(lit->left, x);
      lit->top = std::min(lit->top, y);
      lit->right = std::max(lit->right, x + 1);
      lit->bottom = std::max(lit->bottom, y + 1);
    } else if (x < rect.x - kEdge || x >= rect.x + rect.w + kEdge || y < rect.y - kEdge ||
               y >= rect.y + rect.h + kEdge) {
      lit->outside += std::max(weight, 1);
    }
  }

  std::vector<unsigned char> rgba_ =
      std::vector<unsigned char>(4 * static_cast<std::size_t>(kWidth * kHeight));
  unsigned int serial_ = 0;
};

// From top to bottom: a picture that keeps its ratio leaves bars there in a rectangle that is tall.
// Edges that are lit in the picture are those of the rectangle.
bool fills(const Lit& lit, const VexaRect& rect, const Picture& picture) {
  const auto slack = [](bool is_lit) { return is_lit ? kEdge : kMargin; };
  return lit.inside > rect.w * rect.h / 4 && lit.top <= rect.y + slack(picture.top) &&
         lit.bottom >= rect.y + rect.h - slack(picture.bottom) &&
         (!picture.left || lit.left <= rect.x + kEdge) &&
         (!picture.right || lit.right >= rect.x + rect.w - kEdge);
}

Picture edgesOf(const Lit& lit) {
  return {lit.left <= kNearEdge, lit.top <= kNearEdge, lit.right >= kWidth - kNearEdge,
          lit.bottom >= kHeight - kNearEdge};
}

}  // namespace

bool hasScreen() { return findInPlatform("vexa_screen_read") != nullptr; }

void requireScreen() {
  if (!hasScreen()) {
    skip("the platform has no vexa_screen_read");
  }
  if (void* const found = findInPlatform("vexa_screen_allow_windows"); found != nullptr) {
    reinterpret_cast<decltype(&vexa_screen_allow_windows)>(found)(0);
  }
}

Picture lookAtPicture() {
  constexpr double kTime = 1;
  Screen screen;
  Lit lit;
  for (const Time begin = now(); secondsSince(begin) < kTime; elapse(kPause)) {
    lit = screen.read() ? lit.joined(screen.count(kWhole)) : lit;
    const Picture edges = edgesOf(lit);
    if (edges.left && edges.top && edges.right && edges.bottom) {
      break;
    }
  }
  return edgesOf(lit);
}

void expectShownIn(const VexaRect& rect, const Picture& picture) {
  Screen screen;
  Lit lit;
  for (const Time begin = now(); secondsSince(begin) < kPatience; elapse(kPause)) {
    if (screen.read()) {
      const Lit counted = screen.count(rect);
      if (counted.outside != 0) {
        lit = counted;
      } else {
        lit = lit.outside != 0 ? counted : lit.joined(counted);
      }
    }
    if (lit.outside == 0 && fills(lit, rect, picture)) {
      return;
    }
  }
  fail("of the rectangle %d,%d %dx%d %d pixels are lit, from %d,%d to %d,%d, and %d outside of it",
       rect.x, rect.y, rect.w, rect.h, lit.inside, lit.left, lit.top, lit.right, lit.bottom,
       lit.outside);
}

void expectBlack(const char* when) {
  constexpr VexaRect kNowhere = {-1, -1, 0, 0};
  Screen screen;
  int lit = 0;
  for (const Time begin = now(); secondsSince(begin) < kPatience;) {
    if (screen.read()) {
      lit = screen.count(kNowhere).outside;
    }
    if (lit == 0) {
      return;
    }
    elapse(kPause);
  }
  fail("%s, and %d pixels are lit", when, lit);
}

int countChanges(int enough, milliseconds time) {
  Screen screen;
  screen.read();
  int count = 0;
  for (const Time begin = now(); count < enough && now() - begin < time;) {
    const std::vector<unsigned char> before = screen.pixels();
    count += screen.read() && screen.pixels() != before ? 1 : 0;
    elapse(milliseconds(20));
  }
  return count;
}

}  // namespace check
