#include "apps/platform_check/hooks.h"

namespace check {

void offerDefaults(Options*) {}

void startPlatform() {}

}  // namespace check
