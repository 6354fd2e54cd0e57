// The two that a replay calls the library as.
#ifndef APPS_TRACE_REPLAY_BROWSER_H_
#define APPS_TRACE_REPLAY_BROWSER_H_

#include "apps/trace/replay/stage.h"

namespace trace {

void performBrowserCall(Stage& stage, std::size_t event);
void performCallback(Stage& stage, std::size_t event);

}  // namespace trace

#endif  // APPS_TRACE_REPLAY_BROWSER_H_
