// Which rules run.
#ifndef APPS_PLATFORM_CHECK_SELECTION_H_
#define APPS_PLATFORM_CHECK_SELECTION_H_

#include <string>
#include <vector>

#include "apps/platform_check/harness.h"

namespace check {

// The rules of the table with what runs for each, in the table's order.
std::vector<Rule> allRules();

// As --area and the table call it.
const char* nameOf(Area area);

struct Selection {
  std::vector<std::string> areas;  // names; empty: all
  std::vector<std::string> only;   // names of rules with '*' and '?', or their numbers; empty: all
};

// The rules that a selection names; empty after an area, a name or a number that there is not,
// which `complaint` then says.
std::vector<Rule> select(const std::vector<Rule>& rules, const Selection& selection,
                         std::string* complaint);

// Why the platform has nothing in an area ("vexa_media_init failed"); empty when it has.
std::string whyNotApplicable(Area area, const Options& options);

// What is wrong with the inputs; empty when they will do.
std::string complaintAboutInputs(const Options& options);

}  // namespace check

#endif  // APPS_PLATFORM_CHECK_SELECTION_H_
