#include "log/media_log.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "log/media_log_macros.h"
#include "vexa_config.h"

namespace vexa {

std::atomic<int32_t> media_log_threshold{0};

namespace {

constexpr char kTag[] = "###Vexa Media###";
constexpr int kMaxThreshold = VEXA_MEDIA_LOG_DEBUG;
constexpr std::size_t kMessageSize = 1024;  // with the terminator
constexpr std::size_t kTimeSize = 256;

// The last time string of a thread and the moment it shows.
struct TimeCache {
  char text[kTimeSize];
  int32_t seconds;
  int32_t microseconds;
};

thread_local TimeCache time_cache = {{}, -1, -1};
thread_local CallerIds ids_cache = {0, 0};

void forgetCallerIds() { ids_cache = {0, 0}; }

}  // namespace

const CallerIds& callerIds() {
  // A forked child goes on in a copy of the thread that forked, cache included.
  [[maybe_unused]] static const int registered = pthread_atfork(nullptr, nullptr, &forgetCallerIds);
  if (ids_cache.tid == 0) {
    ids_cache = {static_cast<int>(getpid()), static_cast<int>(syscall(SYS_gettid))};
  }
  return ids_cache;
}

}  // namespace vexa

char* get_current_time_string() {
  vexa::TimeCache& cache = vexa::time_cache;
  timeval now = {};
  gettimeofday(&now, nullptr);
  const auto seconds = static_cast<int32_t>(now.tv_sec);
  const auto microseconds = static_cast<int32_t>(now.tv_usec);
  if (seconds == cache.seconds && microseconds / 1000 == cache.microseconds / 1000) {
    return cache.text;
  }
  tm local = {};
  localtime_r(&now.tv_sec, &local);
  cache.seconds = seconds;
  cache.microseconds = microseconds;
  memset(cache.text, 0, sizeof(cache.text));
  snprintf(cache.text, sizeof(cache.text), "%04d-%02d-%02d %02d:%02d:%02d.%03d",
           local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
           local.tm_sec, microseconds / 1000);
  return cache.text;
}

const char* get_filename_from_path(const char* path) {
  if (path == nullptr) {
    return nullptr;
  }
  // A slash at index 0 is not looked at.
  for (std::size_t i = strlen(path); i > 1; --i) {
    if (path[i - 1] == '/') {
      return path + i;
    }
  }
  return nullptr;
}

extern "C" {

void vexa_media_log(VexaMediaLogLevel level, int pid, int tid, const char* file,
                    const char* function, int line, const void* object, const char* format, ...) {
  if (!vexa::mediaLogEnabled(level)) {
    return;
  }
  char message[vexa::kMessageSize] = {};
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(message, sizeof(message), format, arguments);
  va_end(arguments);

  // One fprintf a line: standard error is unbuffered, so that each becomes one write.
  const char* time = get_current_time_string();
  const char* name = vexa::printable(get_filename_from_path(file));
  if (object != nullptr) {
    fprintf(stderr, "%s %d %d %s %s:%s:%d(%p) %s\n", time, pid, tid, vexa::kTag, name,
            vexa::printable(function), line, object, message);
  } else {
    fprintf(stderr, "%s %d %d %s %s:%s:%d %s\n", time, pid, tid, vexa::kTag, name,
            vexa::printable(function), line, message);
  }
}

void reset_media_log() {
  int level = 0;
  if (vexa_mas_config_get_int("browser_media_log_level", &level) != 0) {
    fprintf(stderr, "%s get browser_media_log_level error\n", vexa::kTag);
    vexa::media_log_threshold.store(0, std::memory_order_relaxed);
    return;
  }
  level = std::clamp(level, 0, vexa::kMaxThreshold);
  vexa::media_log_threshold.store(level, std::memory_order_relaxed);
  fprintf(stderr, "%s media log level is %d\n", vexa::kTag, level);
}

}  // extern "C"
