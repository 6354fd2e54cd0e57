// The media log: the URL player's trace on standard error.
//
// Lines look like
//   2026-01-31 12:00:00.123 1234 1240 ###Vexa Media### file.cpp:seek:42(0x1a2b3c)
//   seconds: 12.000000
// with time, process id, thread id, tag, source position, object (where there is one) and message.
// A line is written with a single write, so lines of several threads don't mix.
#ifndef LOG_MEDIA_LOG_H_
#define LOG_MEDIA_LOG_H_

#include <cstdint>

// Smaller is more severe. A line is written when its level is at most the threshold.
enum VexaMediaLogLevel : int32_t {
  VEXA_MEDIA_LOG_NONE = 0,   // as a threshold: silence
  VEXA_MEDIA_LOG_ERROR = 1,  // failures
  VEXA_MEDIA_LOG_INFO = 2,   // calls and events
  VEXA_MEDIA_LOG_DEBUG = 3,  // entry and leave
};

extern "C" {

// Writes one line. The caller passes its process id, its kernel thread id, the path of its source
// file (a relative one with at least one directory), its function's name and line, its object or
// null, and a printf format with arguments. Messages are cut to 1023 characters.
// Thread: any.
__attribute__((visibility("default"), format(printf, 8, 9))) void vexa_media_log(
    VexaMediaLogLevel level, int pid, int tid, const char* file, const char* function, int line,
    const void* object, const char* format, ...);

// Reads the threshold from the configuration key "browser_media_log_level", clamps it to 0..3 and
// notes it on standard error. Nothing is written to the media log before the first call; the
// library never calls it, the browser does, again whenever a changed level is to take effect.
// On failure to read the key: the threshold becomes 0.
// Thread: any.
__attribute__((visibility("default"))) void reset_media_log();

}  // extern "C"

#endif  // LOG_MEDIA_LOG_H_
