#include "tests/explore/browser.h"

#include <cstdarg>
#include <cstdio>

#include "display_source/display_source_msg.h"
#include "platform/sim/sim.h"

namespace explore {

std::string text(const char* format, ...) {
  char buffer[512];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(buffer, sizeof(buffer), format, arguments);
  va_end(arguments);
  return buffer;
}

void demand(bool holds, const std::string& kind, const std::string& detail) {
  if (!holds) {
    found(kind, detail);
  }
}

Process::Process() {
  sim::reset();
  sim::setMinLogLevel(1);  // the browser's log writes nothing
  VexaDisplaySourceMsg::getInstance()->registerChangeDisplaySourceCallback(
      [](vexaDisplayerSource) -> VEXA_ERR { return 0; });
}

Process::~Process() {
  for (const std::string& violation : sim::takeViolations()) {
    found("contract broken", violation);
  }
  int source = DTV;
  VexaDisplaySourceMsg::getInstance()->getCurrentSource(source);
  demand(source == DTV, "display", "players are gone and the display is not given back");
}

void EventList::note(const char* event, const std::string& arguments) {
  Scheduler& scheduler = Scheduler::instance();
  const std::string line = std::string(event) + "(" + arguments + ")";
  scheduler.trace("event " + line);
  demand(!over, "event after destroy", line);
  add(line);
  if (hook) {
    hook(event);
  }
}

void EventList::add(const std::string& text) {
  const Scheduler& scheduler = Scheduler::instance();
  events_[scheduler.nameOf(scheduler.current())].append(" ").append(text);
}

std::string EventList::take() {
  std::string lines;
  for (const auto& [thread, events] : events_) {
    lines.append("events on ").append(thread).append(":").append(events).append("\n");
  }
  events_.clear();
  return lines;
}

}  // namespace explore
