#include "log/media_log.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "log/media_log_macros.h"
#include "vexa_config.h"

namespace vexa {

std::atomic<int32_t> media_log_threshold{0};

namespace {

constexpr char kTag[] = "###Vexa Media###";
constexpr int kMaxThreshold = VEXA_MEDIA_LOG_DEBUG;
constexpr std::size_t kMessageSize = 1024;  // with the terminator
constexpr std::size_t kTimeSize = 256;
// What a line may take besides its time, file, function and message: numbers, an address and the
// fixed texts.
constexpr std::size_t kLineRest = 128;
constexpr std::size_t kUsualLineSize = kMessageSize + kLineRest + 256;

// The last time string of a thread and the moment it shows.
struct TimeCache {
  char text[kTimeSize];
  int32_t seconds;
  int32_t microseconds;
};

thread_local TimeCache time_cache = {{}, -1, -1};
thread_local CallerIds ids_cache = {0, 0};

void forgetCallerIds() { ids_cache = {0, 0}; }

// Puts a line together in a buffer that is large enough. By hand: a printf that walks the head of
// every line costs as much as writing the line.
class LineWriter {
 public:
  explicit LineWriter(char* begin) : begin_(begin), end_(begin) {}

  std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }

  LineWriter& text(const char* text, std::size_t length) {
    memcpy(end_, text, length);
    end_ += length;
    return *this;
  }
  template <std::size_t kSize>
  LineWriter& text(const char (&literal)[kSize]) {
    return text(literal, kSize - 1);
  }
  LineWriter& character(char character) {
    *end_++ = character;
    return *this;
  }
  LineWriter& number(int number) {
    end_ = std::to_chars(end_, end_ + kDigits, number).ptr;
    return *this;
  }
  // As "%p" writes an address that is not null.
  LineWriter& address(const void* address) {
    text("0x");
    end_ = std::to_chars(end_, end_ + kDigits, reinterpret_cast<uintptr_t>(address), 16).ptr;
    return *this;
  }

 private:
  static constexpr int kDigits = 20;  // of a number of 64 bits in any base from ten on

  char* begin_;
  char* end_;
};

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
  // First of all: "%m" shows the caller's errno, which the look at the clock may replace. Of a
  // message that cannot be formatted, what was is written. Not cleared as a whole: that takes as
  // long as a look at the clock.
  char message[vexa::kMessageSize];
  message[0] = '\0';
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(message, sizeof(message), format, arguments);
  va_end(arguments);

  const char* const time = get_current_time_string();
  const char* const name = vexa::printable(get_filename_from_path(file));
  function = vexa::printable(function);

  // Nearly every line fits; names of any length are written whole.
  const std::size_t time_length = strlen(time);
  const std::size_t name_length = strlen(name);
  const std::size_t function_length = strlen(function);
  const std::size_t message_length = strlen(message);
  const std::size_t needed =
      time_length + name_length + function_length + message_length + vexa::kLineRest;
  char usual[vexa::kUsualLineSize];
  std::unique_ptr<char[]> large;
  if (needed > sizeof(usual)) {
    large = std::make_unique<char[]>(needed);
  }
  char* const line_text = large != nullptr ? large.get() : usual;

  vexa::LineWriter out(line_text);
  out.text(time, time_length).character(' ').number(pid).character(' ').number(tid);
  out.character(' ').text(vexa::kTag).character(' ').text(name, name_length).character(':');
  out.text(function, function_length).character(':').number(line);
  if (object != nullptr) {
    out.text("(").address(object).text(")");
  }
  out.character(' ').text(message, message_length).character('\n');
  // Standard error is unbuffered: a line becomes one write.
  fwrite(line_text, 1, out.size(), stderr);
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
