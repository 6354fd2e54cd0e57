// What a viewer sees, where the platform has the optional functions of vexa_screen.h.
#ifndef APPS_PLATFORM_CHECK_SCREEN_H_
#define APPS_PLATFORM_CHECK_SCREEN_H_

#include "vexa_types.h"

namespace check {

// Makes the rule not applicable when the platform cannot show its screen.
void requireScreen();

// Waits until the screen is black outside of `rect` and not black inside, or ends the rule.
void expectShownIn(const VexaRect& rect);

}  // namespace check

#endif  // APPS_PLATFORM_CHECK_SCREEN_H_
