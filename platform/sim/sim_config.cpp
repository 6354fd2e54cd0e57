#include <algorithm>
#include <cstring>
#include <list>
#include <map>
#include <utility>
#include <variant>

#include "base/logging.h"
#include "base/mutex.h"
#include "platform/sim/sim_core.h"
#include "vexa_config.h"
#include "vexa_user_agent.h"

namespace sim {
namespace {

struct Text {
  std::string value;
  TextFault fault;
};

struct Platform {
  vexa::Mutex mutex;
  std::map<std::pair<Store, std::string>, std::variant<Text, int>> keys VEXA_GUARDED_BY(mutex);
  const char* user_agent VEXA_GUARDED_BY(mutex) = "sim/1.0";
  // What was handed out stays valid.
  std::list<std::string> user_agents VEXA_GUARDED_BY(mutex);
  std::vector<BrowserLine> browser_log VEXA_GUARDED_BY(mutex);
  std::atomic<int> min_log_level{0};
};

Platform& platform() {
  static Platform& instance = *new Platform();
  return instance;
}

void set(Store store, const std::string& key, std::variant<Text, int> value) {
  vexa::MutexLock lock(platform().mutex);
  platform().keys[{store, key}] = std::move(value);
}

template <typename Value>
std::optional<Value> look(Store store, const char* function, const std::string& key) {
  if (recording()) {
    note("read " + key);
  }
  takeDelay(function);
  if (takeFailure(function)) {
    return std::nullopt;
  }
  vexa::MutexLock lock(platform().mutex);
  const auto found = platform().keys.find({store, key});
  if (found == platform().keys.end()) {
    return std::nullopt;
  }
  const Value* value = std::get_if<Value>(&found->second);
  return value != nullptr ? std::optional<Value>(*value) : std::nullopt;
}

int giveInt(Store store, const char* function, const std::string& key, int* value) {
  const std::optional<int> found = look<int>(store, function, key);
  if (!found) {
    return kRefused;
  }
  *value = *found;
  return kDone;
}

// Copies as much as fits and returns its length.
int copyText(const Text& text, char* buffer, int capacity) {
  const auto room = static_cast<std::size_t>(std::max(0, capacity));
  const std::size_t size = std::min(text.value.size(), room);
  if (text.fault == TextFault::kUnterminated) {
    memset(buffer, ' ', room);
  }
  memcpy(buffer, text.value.data(), size);
  return static_cast<int>(size);
}

}  // namespace

void resetConfig() {
  {
    vexa::MutexLock lock(platform().mutex);
    platform().keys.clear();
    platform().browser_log.clear();
    platform().min_log_level = 0;
  }
  setUserAgent("sim/1.0");
}

void setText(Store store, const std::string& key, const std::string& value, TextFault fault) {
  set(store, key, Text{value, fault});
}

void setInt(Store store, const std::string& key, int value) { set(store, key, value); }

void remove(Store store, const std::string& key) {
  vexa::MutexLock lock(platform().mutex);
  platform().keys.erase({store, key});
}

void setUserAgent(const std::optional<std::string>& user_agent) {
  vexa::MutexLock lock(platform().mutex);
  platform().user_agent =
      user_agent ? platform().user_agents.emplace_back(*user_agent).c_str() : nullptr;
}

void setMinLogLevel(int level) { platform().min_log_level = level; }

std::vector<BrowserLine> takeBrowserLog() {
  vexa::MutexLock lock(platform().mutex);
  return std::exchange(platform().browser_log, {});
}

}  // namespace sim

using sim::Store;

int vexa_mas_config_get_string(const std::string& key, char* buffer, int* length) {
  const auto text = sim::look<sim::Text>(Store::kBrowser, __func__, key);
  if (!text) {
    return sim::kRefused;
  }
  const int capacity = *length;
  *length = sim::copyText(*text, buffer, capacity);
  if (text->fault == sim::TextFault::kLengthTooLarge) {
    *length = capacity + 1000000;
  }
  if (text->fault == sim::TextFault::kLengthNegative) {
    *length = -1;
  }
  return sim::kDone;
}

int vexa_mas_config_get_int(const std::string& key, int* value) {
  return sim::giveInt(Store::kBrowser, __func__, key, value);
}

extern "C" {

int vexa_config_get_string(const char* key, char* buffer, int capacity) {
  const auto text = sim::look<sim::Text>(Store::kReceiver, __func__, key);
  if (!text) {
    return sim::kRefused;
  }
  if (text->fault == sim::TextFault::kUnterminated) {
    sim::copyText(*text, buffer, capacity);
  } else if (capacity > 0) {
    buffer[sim::copyText(*text, buffer, capacity - 1)] = '\0';
  }
  return sim::kDone;
}

int vexa_config_get_int(const char* key, int* value) {
  return sim::giveInt(Store::kReceiver, __func__, key, value);
}

int vexa_ua_get_user_agent(int zero, const char** user_agent) {
  if (zero != 0) {
    sim::violate("ua_get_user_agent: argument is not 0");
  }
  if (sim::takeFailure(__func__)) {
    return sim::kRefused;
  }
  vexa::MutexLock lock(sim::platform().mutex);
  *user_agent = sim::platform().user_agent;
  return sim::kDone;
}

}  // extern "C"

namespace logging {

int GetMinLogLevel() { return sim::platform().min_log_level.load(std::memory_order_relaxed); }

LogMessage::LogMessage(const char* file, int line, int severity)
    : file_(file), line_(line), severity_(severity) {}

LogMessage::~LogMessage() {
  vexa::MutexLock lock(sim::platform().mutex);
  sim::platform().browser_log.push_back({file_, line_, severity_, stream_.str()});
}

std::ostream& LogMessage::stream() { return stream_; }

}  // namespace logging
