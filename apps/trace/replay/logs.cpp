// The logs of a replay: every line of the library's is expected, and printed nowhere.
#include <dlfcn.h>
#include <pthread.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "apps/trace/replay/stage.h"
#include "base/logging.h"
#include "interface/media_player.h"
#include "trace/module.h"

namespace trace {
namespace {

bool isLibrarys(const void* caller) {
  static const Module library =
      moduleOf(reinterpret_cast<const void*>(&vexa::IMediaPlayer::create));
  return library.holds(caller);
}

void expectMediaLine(std::string_view text) {
  const std::size_t tag = text.find("###");
  text.remove_prefix(tag != std::string_view::npos ? tag : 0);
  if (!text.empty() && text.back() == '\n') {
    text.remove_suffix(1);
  }
  Encoder values(nullptr);
  values.bytes(text);
  Stage::current().expect(pointNumber("media log"), Phase::kSingle, values);
}

}  // namespace
}  // namespace trace

namespace logging {

int GetMinLogLevel() { return trace::Stage::current().logLevel(); }

LogMessage::LogMessage(const char* file, int line, int severity)
    : file_(file), line_(line), severity_(severity) {}

LogMessage::~LogMessage() {
  trace::Encoder values(nullptr);
  values.text(file_);
  values.integer(line_);
  values.integer(severity_);
  values.bytes(stream_.str());
  trace::Stage::current().expect(trace::pointNumber("browser log"), trace::Phase::kSingle, values);
}

std::ostream& LogMessage::stream() { return stream_; }

}  // namespace logging

// The media log's way out, and the wait of the library's worker, in front of the C library's.
extern "C" {

__attribute__((visibility("default"), format(printf, 2, 3))) int fprintf(
    FILE* __restrict stream, const char* __restrict format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int result = 0;
  if (stream == stderr && trace::isLibrarys(__builtin_return_address(0))) {
    char line[2048] = {};
    result = vsnprintf(line, sizeof(line), format, arguments);
    trace::expectMediaLine(line);
  } else {
    result = vfprintf(stream, format, arguments);
  }
  va_end(arguments);
  return result;
}

__attribute__((visibility("default"))) std::size_t fwrite(const void* __restrict data,
                                                          std::size_t size, std::size_t count,
                                                          FILE* __restrict stream) {
  if (stream == stderr && trace::isLibrarys(__builtin_return_address(0))) {
    trace::expectMediaLine({static_cast<const char*>(data), size * count});
    return count;
  }
  flockfile(stream);
  const std::size_t written = fwrite_unlocked(data, size, count, stream);
  funlockfile(stream);
  return written;
}

__attribute__((visibility("default"))) int pthread_cond_wait(pthread_cond_t* __restrict condition,
                                                             pthread_mutex_t* __restrict mutex) {
  using Wait = int (*)(pthread_cond_t*, pthread_mutex_t*);
  // Of no particular version: a sanitizer stands in front of the C library without one, and has to
  // see that the mutex is free meanwhile.
  static const auto wait = reinterpret_cast<Wait>(dlsym(RTLD_NEXT, "pthread_cond_wait"));
  if (trace::Stage::exists() && trace::Stage::current().awaitTurnOfWorker(mutex)) {
    return 0;  // as woken without a reason
  }
  return wait(condition, mutex);
}

}  // extern "C"
