// How the MSE player and the DRM agent write into the browser's own log.
//
// A line reads "[VMP_LOG] {operation} (object) text". The level is asked before each line, and
// nothing is built or evaluated unless the line is wanted.
#ifndef LOG_BROWSER_LOG_H_
#define LOG_BROWSER_LOG_H_

#include "base/logging.h"

namespace vexa {

// Failures carry the severity of information: a browser at its default level shows neither.
constexpr int kBrowserLogInfo = 0;
constexpr int kBrowserLogFailure = 0;

inline bool browser_log_enabled() { return logging::GetMinLogLevel() < 1; }

template <typename... Values>
void write_browser_log(const char* file, int line, int severity, const char* operation,
                       const void* object, const Values&... values) {
  logging::LogMessage message(file, line, severity);
  std::ostream& stream = message.stream();
  stream << "[VMP_LOG] "
         << "{" << operation << "} "
         << "(" << object << ") ";
  (stream << ... << values);
}

// Notes "exit." when an operation is left, on whichever way.
class BrowserLogExit {
 public:
  BrowserLogExit(const char* file, int line, const char* operation, const void* object)
      : file_(file), line_(line), operation_(operation), object_(object) {}
  ~BrowserLogExit() {
    if (browser_log_enabled()) {
      write_browser_log(file_, line_, kBrowserLogInfo, operation_, object_, "exit.");
    }
  }
  BrowserLogExit(const BrowserLogExit&) = delete;
  BrowserLogExit& operator=(const BrowserLogExit&) = delete;

 private:
  const char* const file_;
  const int line_;
  const char* const operation_;
  const void* const object_;
};

}  // namespace vexa

#define BLOG_AT_(severity, function, object, ...)                                               \
  (::vexa::browser_log_enabled()                                                                \
       ? ::vexa::write_browser_log(__FILE__, __LINE__, severity, function, object, __VA_ARGS__) \
       : static_cast<void>(0))

// BLOG_INFO(object, piece, ...): one line of all pieces.
#define BLOG_INFO(...) BLOG_AT_(::vexa::kBrowserLogInfo, __func__, __VA_ARGS__)
#define BLOG_FAILURE(...) BLOG_AT_(::vexa::kBrowserLogFailure, __func__, __VA_ARGS__)

// For a member that does a piece of an operation and writes under that operation's name.
#define BLOG_INFO_IN(...) BLOG_AT_(::vexa::kBrowserLogInfo, __VA_ARGS__)
#define BLOG_FAILURE_IN(...) BLOG_AT_(::vexa::kBrowserLogFailure, __VA_ARGS__)

// BLOG_SCOPE(object, "enter.", piece, ...): the line of the entry now, "exit." at the end of the
// block. The entry text stands at the call, so that a search finds it.
#define BLOG_SCOPE(object, ...)   \
  BLOG_INFO(object, __VA_ARGS__); \
  const ::vexa::BrowserLogExit browser_log_exit(__FILE__, __LINE__, __func__, object)

#endif  // LOG_BROWSER_LOG_H_
