// What differs between the platforms that this program is linked with. One file each implements it.
#ifndef APPS_PLATFORM_CHECK_HOOKS_H_
#define APPS_PLATFORM_CHECK_HOOKS_H_

#include "apps/platform_check/harness.h"

namespace check {

// Fills in what this platform can offer when the command line is silent. Must not call the
// platform: the process lives on.
void offerDefaults(Options* options);

// Runs in the process of each rule before anything else.
void startPlatform();

}  // namespace check

#endif  // APPS_PLATFORM_CHECK_HOOKS_H_
