// What the module log and its control tool agree on.
//
// The library sends its names, joined by '|' and without a terminator, from a port of its own to
// the tool's; an empty datagram means an empty list. The tool answers to that port with
// kInfoSize bytes: a terminated list and, in the last byte, the level for all its names; or with
// the text kClearCommand in place of the list.
#ifndef LOG_MODULE_LOG_PROTOCOL_H_
#define LOG_MODULE_LOG_PROTOCOL_H_

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "log/module_log.h"

namespace vexa::module_log {

inline constexpr uint16_t kToolPort = 54321;  // on 127.0.0.1
inline constexpr std::chrono::seconds kAnnouncePeriod{1};

inline constexpr std::size_t kInfoSize = VEXA_MODULES_INFO_SIZE;
inline constexpr std::size_t kListSize = kInfoSize - 1;  // of the list, with its terminator
inline constexpr std::size_t kLevelByte = kInfoSize - 1;

inline constexpr std::size_t kMaxModules = 20;
inline constexpr std::size_t kMaxNameLength = 32;
inline constexpr char kSeparator = '|';

// Spelled as the tools in the field send it.
inline constexpr char kClearCommand[] = "__CLIEAR_LOG_MODULES__";

}  // namespace vexa::module_log

#endif  // LOG_MODULE_LOG_PROTOCOL_H_
