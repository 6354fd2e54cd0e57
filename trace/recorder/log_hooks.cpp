// The library's lines: those of the media log, which it writes to standard error, and those of the
// browser's log, which it builds in an object of the platform's.
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>

#include "trace/recorder/hooks.h"

namespace trace {
namespace {

constexpr std::size_t kLineSize = 2048;  // a message has up to 1023 characters

// Time, process and thread are the record's own: the line is kept from its tag on.
void noteMediaLine(std::string_view text) {
  const std::size_t tag = text.find("###");
  text.remove_prefix(tag != std::string_view::npos ? tag : 0);
  if (!text.empty() && text.back() == '\n') {
    text.remove_suffix(1);
  }
  note(pointNumber("media log"),
       [&](Encoder& out, const Policy& policy) { out.bytes(withoutSecrets(text, policy.kept)); });
}

int print(const void* caller, FILE* stream, const char* format, va_list arguments) {
  if (stream == stderr && isFromLibrary(caller)) {
    char line[kLineSize] = {};
    va_list copy;
    va_copy(copy, arguments);
    vsnprintf(line, sizeof(line), format, copy);
    va_end(copy);
    noteMediaLine(line);
  }
  return vfprintf(stream, format, arguments);
}

// Lines of the browser's log that the library is building on this thread. They nest.
struct Line {
  const void* message;
  const char* file;
  int line;
  int severity;
};
constexpr std::size_t kNestedLines = 4;
thread_local std::array<Line, kNestedLines> lines;
thread_local std::size_t line_count = 0;

using Construct = void* (*)(void*, const char*, int, int);
using Destroy = void* (*)(void*);
using Stream = std::ostream& (*)(void*);

RealFunction real_construct("_ZN7logging10LogMessageC1EPKcii");
RealFunction real_destroy("_ZN7logging10LogMessageD1Ev");
RealFunction real_stream("_ZN7logging10LogMessage6streamEv");
RealFunction real_level("_ZN7logging14GetMinLogLevelEv");

std::string textOf(void* message) {
  const auto stream = reinterpret_cast<Stream>(real_stream.address());
  if (stream == nullptr) {
    return {};
  }
  const auto* const text = dynamic_cast<std::ostringstream*>(&stream(message));
  return text != nullptr ? text->str() : std::string();
}

void* construct(void* message, const char* file, int line, int severity, const void* caller) {
  const auto function = reinterpret_cast<Construct>(real_construct.address());
  if (function == nullptr) {
    return message;
  }
  if (isFromLibrary(caller) && line_count < kNestedLines) {
    lines[line_count++] = {message, file, line, severity};
  }
  return function(message, file, line, severity);
}

void* destroy(void* message) {
  const auto function = reinterpret_cast<Destroy>(real_destroy.address());
  if (function == nullptr) {
    return message;
  }
  if (line_count > 0 && lines[line_count - 1].message == message) {
    const Line line = lines[--line_count];
    note(pointNumber("browser log"), [&](Encoder& out, const Policy& policy) {
      out.text(line.file);
      out.integer(line.line);
      out.integer(line.severity);
      out.bytes(withoutSecrets(textOf(message), policy.kept));
    });
  }
  return function(message);
}

// Asked before every line: a change is recorded, and nothing else.
int minimumLevel(const void* caller) {
  static std::atomic<int64_t> last{INT64_MAX};
  const auto function = reinterpret_cast<int (*)()>(real_level.address());
  const int level = function != nullptr ? function() : 1;
  if (isFromLibrary(caller) && last.load(std::memory_order_relaxed) != level &&
      last.exchange(level) != level) {
    note(pointNumber("logging::GetMinLogLevel"),
         [&](Encoder& out, const Policy&) { out.integer(level); });
  }
  return level;
}

}  // namespace
}  // namespace trace

extern "C" {

__attribute__((visibility("default"), format(printf, 2, 3))) int fprintf(
    FILE* __restrict stream, const char* __restrict format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = trace::print(__builtin_return_address(0), stream, format, arguments);
  va_end(arguments);
  return result;
}

// What a library calls that was built with checks of its buffers.
__attribute__((visibility("default"))) int __fprintf_chk(FILE* stream, int, const char* format,
                                                         ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = trace::print(__builtin_return_address(0), stream, format, arguments);
  va_end(arguments);
  return result;
}

__attribute__((visibility("default"))) std::size_t fwrite(const void* __restrict data,
                                                          std::size_t size, std::size_t count,
                                                          FILE* __restrict stream) {
  if (stream == stderr && size == 1 && trace::isFromLibrary(__builtin_return_address(0))) {
    trace::noteMediaLine({static_cast<const char*>(data), count});
  }
  flockfile(stream);
  const std::size_t written = fwrite_unlocked(data, size, count, stream);
  funlockfile(stream);
  return written;
}

// Members of a class of the platform's, whose layout is its own: by their symbols.
__attribute__((visibility("default"))) void* trace_log_construct(
    void* message, const char* file, int line,
    int severity) __asm__("_ZN7logging10LogMessageC1EPKcii");
__attribute__((visibility("default"))) void* trace_log_destroy(void* message) __asm__(
    "_ZN7logging10LogMessageD1Ev");
__attribute__((visibility("default"))) int trace_log_level() __asm__(
    "_ZN7logging14GetMinLogLevelEv");

void* trace_log_construct(void* message, const char* file, int line, int severity) {
  return trace::construct(message, file, line, severity, __builtin_return_address(0));
}
void* trace_log_destroy(void* message) { return trace::destroy(message); }
int trace_log_level() { return trace::minimumLevel(__builtin_return_address(0)); }

}  // extern "C"
