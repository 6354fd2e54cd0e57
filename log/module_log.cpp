#include "log/module_log.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "log/media_log_macros.h"
#include "log/module_log_map.h"

namespace vexa::module_log {
namespace {

constexpr uint32_t kSilent = 0;
constexpr uint32_t kErrors = 1;
constexpr uint32_t kAll = 2;

constexpr std::size_t kHeaderSize = 100;
constexpr std::size_t kMessageSize = 2048;  // with the terminator

uint32_t storedLevel(const char* module) {
  uint32_t level = kErrors;
  if (module != nullptr) {
    module_map.find(module, &level);
  }
  return level;
}

// What a stored level means to those who print.
uint32_t printingLevel(const char* module) {
  const uint32_t level = storedLevel(module);
  return level <= kAll ? level : kErrors;
}

bool prints(int type, uint32_t level) {
  if (type < VEXA_MODULE_LOG_ENTER) {
    return false;
  }
  switch (type) {
    case VEXA_MODULE_LOG_ERROR:
      return level != kSilent;
    case VEXA_MODULE_LOG_RESERVED:
      return false;
    default:
      return level > kErrors;
  }
}

const char* levelText(uint32_t level) {
  switch (level) {
    case kErrors:
      return "error";
    case kAll:
      return "info";
    default:
      return "unknown";
  }
}

// What every line begins with.
struct Header {
  explicit Header(uint32_t level) {
    const time_t now = time(nullptr);
    tm local = {};
    localtime_r(&now, &local);
    snprintf(text, sizeof(text), "time=%d/%d/%d %d:%d:%d,timestamp=%ld,pid=%d,tid=%ld,logtype=%s",
             local.tm_mday, local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min,
             local.tm_sec, static_cast<long>(now), callerIds().pid,
             static_cast<long>(callerIds().tid), levelText(level));
  }

  char text[kHeaderSize];
};

// Unlike the media log's, the part of a path without any '/' is all of it.
const char* filePart(const char* path) {
  if (path == nullptr) {
    return printable(path);
  }
  const char* const slash = strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

}  // namespace
}  // namespace vexa::module_log

using vexa::printable;
using vexa::module_log::Header;

extern "C" {

int vexa_log_getLevel(const char* module) {
  return static_cast<int>(vexa::module_log::storedLevel(module));
}

void vexa_log_print(int type, const char* module, const char* file, const char* function, int line,
                    const char* key, const void* value) {
  if (type > VEXA_MODULE_LOG_RESERVED) {
    puts("log type set err, out of max enum value");
    return;
  }
  const uint32_t level = vexa::module_log::printingLevel(module);
  if (!vexa::module_log::prints(type, level)) {
    return;
  }

  const Header header(level);
  const char* const name = vexa::module_log::filePart(file);
  function = printable(function);
  if (type == VEXA_MODULE_LOG_INT && value == nullptr) {
    type = VEXA_MODULE_LOG_STRING;
  }
  switch (type) {
    case VEXA_MODULE_LOG_ENTER:
      printf("\033[32m%s File: %s Function: %s() Enter!\n\033[0m", header.text, name, function);
      break;
    case VEXA_MODULE_LOG_LEAVE:
      printf("\033[32m%s File: %s Function: %s() Leave!\n\033[0m", header.text, name, function);
      break;
    case VEXA_MODULE_LOG_ERROR:
      printf("\033[31m%s File:%s Function: %s(), line: %d\n\033[0m", header.text, name, function,
             line);
      break;
    case VEXA_MODULE_LOG_INT: {
      int number = 0;
      memcpy(&number, value, sizeof(number));  // it may lie anywhere
      printf("\033[32m%s File:%s Function: %s(), line: %d, %s:%d\n\033[0m", header.text, name,
             function, line, printable(key), number);
      break;
    }
    case VEXA_MODULE_LOG_STRING:
      printf("\033[32m%s File:%s Function: %s(), line: %d, %s:%s\n\033[0m", header.text, name,
             function, line, printable(key), printable(static_cast<const char*>(value)));
      break;
    default:
      break;
  }
}

int vexa_log(const char* module, const char* file, const char* function, int line,
             const char* format, ...) {
  if (format == nullptr) {
    return -1;
  }
  const uint32_t level = vexa::module_log::printingLevel(module);
  if (level != vexa::module_log::kAll) {
    return 0;
  }

  char message[vexa::module_log::kMessageSize] = {};
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(message, sizeof(message), format, arguments);
  va_end(arguments);
  const Header header(level);
  printf("%s File:%s Function: %s(), line: %d, %s", header.text, vexa::module_log::filePart(file),
         printable(function), line, message);
  return 0;
}

}  // extern "C"
