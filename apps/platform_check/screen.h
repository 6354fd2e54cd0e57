// The screen of a platform that has the optional vexa_screen.h: what a viewer sees.
#ifndef APPS_PLATFORM_CHECK_SCREEN_H_
#define APPS_PLATFORM_CHECK_SCREEN_H_

#include "apps/platform_check/harness.h"
#include "vexa_types.h"

namespace check {

bool hasScreen();

// Skips the rule on a platform without a screen to look at; keeps windows closed.
void requireScreen();

// Which edges of the picture are lit; the others may be dark for some pixels.
struct Picture {
  bool left, top, right, bottom;
};

// Looks at the picture for up to a second, while it fills the whole screen.
Picture lookAtPicture();

// Waits until the picture is seen inside `rect`, from top to bottom, and nowhere else. The lit
// edges of `picture` must be those of `rect`, to a pixel.
void expectShownIn(const VexaRect& rect, const Picture& picture = {});

// Waits until nothing is seen any more; `when` begins the reason.
void expectBlack(const char* when);

// Returns how often the picture changes within `time`, up to `enough` changes.
int countChanges(int enough, milliseconds time);

}  // namespace check

#endif  // APPS_PLATFORM_CHECK_SCREEN_H_
