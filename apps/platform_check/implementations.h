// What runs for each rule of rules.h.
#ifndef APPS_PLATFORM_CHECK_IMPLEMENTATIONS_H_
#define APPS_PLATFORM_CHECK_IMPLEMENTATIONS_H_

#include <vector>

#include "apps/platform_check/harness.h"

namespace check {

std::vector<Implementation> urlCallRules();
std::vector<Implementation> urlContentRules();
std::vector<Implementation> urlCopyRules();
std::vector<Implementation> urlMediaRules();
std::vector<Implementation> urlPlayRules();
std::vector<Implementation> urlServerRules();
std::vector<Implementation> urlStateRules();
std::vector<Implementation> urlThreadRules();
std::vector<Implementation> mseQueueRules();
std::vector<Implementation> mseRules();
std::vector<Implementation> mseSoundRules();
std::vector<Implementation> drmRules();
std::vector<Implementation> configRules();
std::vector<Implementation> leakRules();

}  // namespace check

#endif  // APPS_PLATFORM_CHECK_IMPLEMENTATIONS_H_
