// Which process stands for a port of 127.0.0.1.
#ifndef APPS_LOG_CONTROL_PROCESS_H_
#define APPS_LOG_CONTROL_PROCESS_H_

#include <cstdint>
#include <string>

namespace log_control {

// "NAME (process 123)", or "127.0.0.1:PORT" where /proc does not show the owner of the UDP port: a
// process of another user, for instance.
std::string processName(uint16_t port);

}  // namespace log_control

#endif  // APPS_LOG_CONTROL_PROCESS_H_
