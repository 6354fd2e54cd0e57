// Step 1. Configuration, user agent and the browser's log: with these a program links and starts.
#include <cstdio>

#include "base/logging.h"
#include "vexa_config.h"
#include "vexa_user_agent.h"

namespace {

// A key that is absent is a failure and writes nothing; here every key is.
constexpr int kAbsent = -1;

// The browser's own threshold: lines of lower severity are not made.
constexpr int kMinLogLevel = 1;

}  // namespace

int vexa_mas_config_get_string(const std::string& /*key*/, char* /*buffer*/, int* /*length*/) {
  return kAbsent;
}

int vexa_mas_config_get_int(const std::string& /*key*/, int* /*value*/) { return kAbsent; }

extern "C" {

int vexa_config_get_string(const char* /*key*/, char* /*buffer*/, int /*capacity*/) {
  return kAbsent;
}

int vexa_config_get_int(const char* /*key*/, int* /*value*/) { return kAbsent; }

// Without a text of its own the library uses its built-in one.
int vexa_ua_get_user_agent(int /*zero*/, const char** /*user_agent*/) { return kAbsent; }

}  // extern "C"

namespace logging {

int GetMinLogLevel() { return kMinLogLevel; }

LogMessage::LogMessage(const char* file, int line, int severity)
    : file_(file), line_(line), severity_(severity) {}

LogMessage::~LogMessage() {
  fprintf(stderr, "[%d:%s(%d)] %s\n", severity_, file_, line_, stream_.str().c_str());
}

std::ostream& LogMessage::stream() { return stream_; }

}  // namespace logging
