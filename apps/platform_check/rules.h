// The rules, by area; their order here is their number.
#ifndef APPS_PLATFORM_CHECK_RULES_H_
#define APPS_PLATFORM_CHECK_RULES_H_

#include <vector>

#include "apps/platform_check/harness.h"

namespace check {

std::vector<Rule> urlCallRules();
std::vector<Rule> urlCopyRules();
std::vector<Rule> urlPlayRules();
std::vector<Rule> urlThreadRules();
std::vector<Rule> mseRules();
std::vector<Rule> drmRules();
std::vector<Rule> configRules();

}  // namespace check

#endif  // APPS_PLATFORM_CHECK_RULES_H_
