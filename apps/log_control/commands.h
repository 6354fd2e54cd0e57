// What vexa-logctl does. All commands throw Failure with a sentence for the user.
#ifndef APPS_LOG_CONTROL_COMMANDS_H_
#define APPS_LOG_CONTROL_COMMANDS_H_

#include <string>

#include "apps/log_control/tool_socket.h"

namespace log_control {

// Why these names do not fit into one datagram for the library; empty when they do.
std::string validate(const Names& names);

// Prints the lists of all processes that announce one.
void list();

// Switches the names to `level` in every process that announces, and waits for their confirmation.
void set(Names names, unsigned int level);

void clear();

// Prints the lists whenever one changes, until a signal ends the process with status 0.
[[noreturn]] void watch();

}  // namespace log_control

#endif  // APPS_LOG_CONTROL_COMMANDS_H_
