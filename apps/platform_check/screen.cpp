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
constexpr int kEdge = 4;      // pixels next to an edge may be of either side
constexpr int kMargin = 16;   // and the picture may be dark so far from it
constexpr int kDarkest = 40;  // of what counts as shown; video black is not quite 0
constexpr int kStep = 2;      // one of so many lines and columns is looked at
constexpr int kWeight = kStep * kStep;
constexpr double kPatience = 4;
constexpr milliseconds kPause{40};

// How many pixels are not black.
struct Lit {
  int inside = 0;
  int outside = 0;
  int top = kHeight;  // of those inside; `bottom` lies after them
  int bottom = 0;

  // The later picture, and the bounds of both.
  Lit joined(const Lit& later) const {
    return {later.inside, later.outside, std::min(top, later.top), std::max(bottom, later.bottom)};
  }
};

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
    for (int y = 0; y < kHeight; y += kStep) {
      for (int x = 0; x < kWidth; x += kStep) {
        if (isLit(x, y)) {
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
    if (x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h) {
      lit->inside += kWeight;
      lit->top = std::min(lit->top, y);
      lit->bottom = std::max(lit->bottom, y + 1);
    } else if (x < rect.x - kEdge || x >= rect.x + rect.w + kEdge || y < rect.y - kEdge ||
               y >= rect.y + rect.h + kEdge) {
      lit->outside += kWeight;
    }
  }

  std::vector<unsigned char> rgba_ =
      std::vector<unsigned char>(4 * static_cast<std::size_t>(kWidth * kHeight));
  unsigned int serial_ = 0;
};

// From top to bottom: a picture that keeps its ratio leaves bars there in a rectangle that is tall.
bool fills(const Lit& lit, const VexaRect& rect) {
  return lit.inside > rect.w * rect.h / 4 && lit.top <= rect.y + kMargin &&
         lit.bottom >= rect.y + rect.h - kMargin;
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

void expectShownIn(const VexaRect& rect) {
  Screen screen;
  Lit lit;
  for (const Time begin = now(); secondsSince(begin) < kPatience;) {
    if (screen.read()) {
      const Lit counted = screen.count(rect);
      if (counted.outside != 0) {
        lit = counted;
      } else {
        lit = lit.outside != 0 ? counted : lit.joined(counted);
      }
    }
    if (lit.outside == 0 && fills(lit, rect)) {
      return;
    }
    elapse(kPause);
  }
  fail("of the rectangle %d,%d %dx%d %d pixels are lit, in lines %d to %d, and %d outside of it",
       rect.x, rect.y, rect.w, rect.h, lit.inside, lit.top, lit.bottom, lit.outside);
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
