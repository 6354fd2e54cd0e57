// How the URL player writes its media log lines.
//
// MLOG_* belong into members and carry the object; EVLOG_* belong into static callbacks and carry
// none. All are expressions, test the level before any argument is evaluated (a suppressed line
// costs a load, a compare and a branch) and add the source position.
#ifndef LOG_MEDIA_LOG_MACROS_H_
#define LOG_MEDIA_LOG_MACROS_H_

#include <atomic>
#include <cstdint>

#include "base/call_site.h"
#include "log/media_log.h"

namespace vexa {

// Lines up to this level are written. Zero until `reset_media_log` has run.
extern __attribute__((visibility("hidden"))) std::atomic<int32_t> media_log_threshold;

inline bool mediaLogEnabled(VexaMediaLogLevel level) {
  return media_log_threshold.load(std::memory_order_relaxed) >= level;
}

// The calling process and thread, as the kernel counts them.
struct CallerIds {
  int pid;
  int tid;
};

// Asks the kernel once per thread, and again in the child after a fork.
const CallerIds& callerIds();

// A text that "%s" can take.
inline const char* printable(const char* text) { return text != nullptr ? text : "(null)"; }

}  // namespace vexa

// The wall-clock time as "2026-01-31 12:00:00.123", formatted at most once a millisecond.
// Owns: the calling thread; valid until its next call.
char* get_current_time_string();

// The part of `path` after its last '/', or null: the first character is not looked at, so that
// neither "name" nor "/name" has a file part.
const char* get_filename_from_path(const char* path);

#define MEDIA_LOG_(level, object, file, function, line, ...)                                       \
  (::vexa::mediaLogEnabled(level)                                                                  \
       ? ::vexa_media_log(level, ::vexa::callerIds().pid, ::vexa::callerIds().tid, file, function, \
                          line, object, __VA_ARGS__)                                               \
       : static_cast<void>(0))
#define MEDIA_LOG_HERE_(level, object, ...) \
  MEDIA_LOG_(level, object, __FILE__, __func__, __LINE__, __VA_ARGS__)

#define MEDIA_LOG_AT_(level, object, site, ...) \
  MEDIA_LOG_(level, object, (site).file, (site).function, (site).line, __VA_ARGS__)

#define MLOG_ERROR(...) MEDIA_LOG_HERE_(VEXA_MEDIA_LOG_ERROR, this, __VA_ARGS__)
#define MLOG_INFO(...) MEDIA_LOG_HERE_(VEXA_MEDIA_LOG_INFO, this, __VA_ARGS__)
#define MLOG_DEBUG(...) MEDIA_LOG_HERE_(VEXA_MEDIA_LOG_DEBUG, this, __VA_ARGS__)

// For a function that does a piece of an operation and writes at that operation's place.
#define MLOG_INFO_AT(site, ...) OBJECT_LOG_INFO_AT(this, site, __VA_ARGS__)
#define OBJECT_LOG_INFO_AT(object, site, ...) \
  MEDIA_LOG_AT_(VEXA_MEDIA_LOG_INFO, object, site, __VA_ARGS__)
#define OBJECT_LOG_DEBUG_AT(object, site, ...) \
  MEDIA_LOG_AT_(VEXA_MEDIA_LOG_DEBUG, object, site, __VA_ARGS__)

#define EVLOG_INFO(...) MEDIA_LOG_HERE_(VEXA_MEDIA_LOG_INFO, nullptr, __VA_ARGS__)
#define EVLOG_DEBUG(...) MEDIA_LOG_HERE_(VEXA_MEDIA_LOG_DEBUG, nullptr, __VA_ARGS__)

#endif  // LOG_MEDIA_LOG_MACROS_H_
