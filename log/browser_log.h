// How the MSE player and the DRM agent write into the browser's own log.
//
// A line reads "[VMP_LOG] {operation} (object) text". The level is asked before each line, and
// nothing is built or evaluated unless the line is wanted.
#ifndef LOG_BROWSER_LOG_H_
#define LOG_BROWSER_LOG_H_

#include "base/call_site.h"
#include "base/logging.h"

namespace vexa {

// Failures carry the severity of information: a browser at its default level shows neither.
constexpr int kBrowserLogInfo = 0;
constexpr int kBrowserLogFailure = 0;

inline bool browserLogEnabled() { return logging::GetMinLogLevel() < 1; }

template <typename... Values>
void writeBrowserLog(CallSite site, int severity, const void* object, const Values&... values) {
  logging::LogMessage message(site.file, site.line, severity);
  std::ostream& stream = message.stream();
  stream << "[VMP_LOG] "
         << "{" << site.function << "} "
         << "(" << object << ") ";
  (stream << ... << values);
}

// Notes "exit." when an operation is left, on whichever way.
class BrowserLogExit {
 public:
  BrowserLogExit(CallSite site, const void* object) : site_(site), object_(object) {}
  ~BrowserLogExit() {
    if (browserLogEnabled()) {
      writeBrowserLog(site_, kBrowserLogInfo, object_, "exit.");
    }
  }
  BrowserLogExit(const BrowserLogExit&) = delete;
  BrowserLogExit& operator=(const BrowserLogExit&) = delete;

 private:
  const CallSite site_;
  const void* const object_;
};

}  // namespace vexa

#define BLOG_(site, severity, ...)                                                    \
  (::vexa::browserLogEnabled() ? ::vexa::writeBrowserLog(site, severity, __VA_ARGS__) \
                               : static_cast<void>(0))

// BLOG_INFO(object, piece, ...): one line of all pieces.
#define BLOG_INFO(...) BLOG_INFO_AT(::vexa::CallSite::here(), __VA_ARGS__)
#define BLOG_FAILURE(...) BLOG_FAILURE_AT(::vexa::CallSite::here(), __VA_ARGS__)

// For a function that does a piece of an operation and writes at that operation's place.
#define BLOG_INFO_AT(site, ...) BLOG_(site, ::vexa::kBrowserLogInfo, __VA_ARGS__)
#define BLOG_FAILURE_AT(site, ...) BLOG_(site, ::vexa::kBrowserLogFailure, __VA_ARGS__)

// BLOG_SCOPE(object, "enter.", piece, ...): the line of the entry now, "exit." at the end of the
// block. The entry text stands at the call, so that a search finds it.
#define BLOG_SCOPE(object, ...)   \
  BLOG_INFO(object, __VA_ARGS__); \
  const ::vexa::BrowserLogExit browser_log_exit(::vexa::CallSite::here(), object)

#endif  // LOG_BROWSER_LOG_H_
