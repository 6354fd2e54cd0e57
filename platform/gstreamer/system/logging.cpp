// The browser's base logging on a PC: lines on standard error, from the level that the environment
// variable VEXA_LOG_LEVEL names (default 1: without the library's informational lines).
#include "base/logging.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace logging {

int GetMinLogLevel() {
  static const int level = [] {
    const char* const text = std::getenv("VEXA_LOG_LEVEL");
    return text == nullptr || *text == '\0' ? 1 : std::atoi(text);
  }();
  return level;
}

LogMessage::LogMessage(const char* file, int line, int severity)
    : file_(file), line_(line), severity_(severity) {}

LogMessage::~LogMessage() {
  const std::string line = "[" + std::to_string(severity_) + ":" + (file_ ? file_ : "") + "(" +
                           std::to_string(line_) + ")] " + stream_.str() + "\n";
  // One write: lines of several threads don't mix. A line that cannot be written is lost.
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
}

std::ostream& LogMessage::stream() { return stream_; }

}  // namespace logging
