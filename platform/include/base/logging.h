// The browser's base logging, as far as the library uses it.
//
// A box replaces this header and its implementation by the browser's own, which the build finds
// with ADAPTOR_LOGGING_INCLUDE_DIR; the library needs no more than what stands here. It keeps
// LogMessage objects on its stack: built against a header that is not the browser's, it overruns
// them. The MSE player and the DRM agent write all their lines at severity 0 and only while the
// minimum level is below 1.
#ifndef PLATFORM_INCLUDE_BASE_LOGGING_H_
#define PLATFORM_INCLUDE_BASE_LOGGING_H_

#include <ostream>
#include <sstream>

namespace logging {

// The smallest severity that is written. Thread: any; must be cheap, it stands before every line.
int GetMinLogLevel();

// Collects one line and writes it, with whatever prefix the browser gives it, when it is destroyed.
// Thread: any; lines from two threads must not mix.
class LogMessage {
 public:
  LogMessage(const char* file, int line, int severity);
  ~LogMessage();
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;

  std::ostream& stream();

 private:
  std::ostringstream stream_;
  const char* file_;
  int line_;
  int severity_;
};

}  // namespace logging

#endif  // PLATFORM_INCLUDE_BASE_LOGGING_H_
