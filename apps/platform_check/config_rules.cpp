// The configuration stores and the user agent.
#include <algorithm>
#include <cstring>

#include "apps/platform_check/implementations.h"
#include "vexa_config.h"
#include "vexa_user_agent.h"

namespace check {
namespace {

constexpr char kAbsent[] = "vexa_platform_check_absent";
constexpr int kCapacities[] = {1, 4, 128, 256, 512};

bool untouched(const char* buffer, std::size_t size) {
  return std::all_of(buffer, buffer + size, [](char c) { return c == '#'; });
}

void absentKeys(const Options&) {
  char buffer[64];
  memset(buffer, '#', sizeof(buffer));
  int length = sizeof(buffer);
  int value = 4711;
  expect(vexa_mas_config_get_string(kAbsent, buffer, &length) != 0,
         "vexa_mas_config_get_string found an absent key");
  expect(vexa_config_get_string(kAbsent, buffer, sizeof(buffer)) != 0,
         "vexa_config_get_string found an absent key");
  expect(vexa_mas_config_get_int(kAbsent, &value) != 0,
         "vexa_mas_config_get_int found an absent key");
  expect(vexa_config_get_int(kAbsent, &value) != 0, "vexa_config_get_int found an absent key");
  expect(untouched(buffer, sizeof(buffer)), "the buffer was written for an absent key");
  expect(length == sizeof(buffer), "the length was written for an absent key");
  expect(value == 4711, "the integer was written for an absent key");
}

void otherType(const Options& options) {
  if (options.mas_text.empty() && options.config_text.empty()) {
    skip("no --mas-text and no --config-text");
  }
  int value = 4711;
  if (!options.mas_text.empty()) {
    expect(vexa_mas_config_get_int(options.mas_text, &value) != 0, "%s is an integer, too",
           options.mas_text.c_str());
  }
  if (!options.config_text.empty()) {
    expect(vexa_config_get_int(options.config_text.c_str(), &value) != 0, "%s is an integer, too",
           options.config_text.c_str());
  }
  expect(value == 4711, "the integer was written for a text");
}

void integers(const Options& options) {
  if (options.mas_int.empty() && options.config_int.empty()) {
    skip("no --mas-int and no --config-int");
  }
  int value = 0;
  expect(options.mas_int.empty() || vexa_mas_config_get_int(options.mas_int, &value) == 0,
         "no integer %s", options.mas_int.c_str());
  expect(options.config_int.empty() || vexa_config_get_int(options.config_int.c_str(), &value) == 0,
         "no integer %s", options.config_int.c_str());
}

void browserCapacity(const Options& options) {
  if (options.mas_text.empty()) {
    skip("no --mas-text");
  }
  std::string whole;
  for (const int capacity : kCapacities) {
    const std::string blank(static_cast<std::size_t>(capacity), '\0');
    const GuardedBuffer buffer("the buffer", blank.data(), blank.size());
    int length = capacity;
    expect(vexa_mas_config_get_string(options.mas_text, buffer.as(), &length) == 0, "no text %s",
           options.mas_text.c_str());
    expect(length >= 0 && length <= capacity, "capacity %d, and length %d", capacity, length);
    const std::string text(buffer.as(), static_cast<std::size_t>(length));
    expect(text.find('\0') == std::string::npos, "the length %d counts a terminator", length);
    expect(text.compare(0, whole.size(), whole) == 0, "capacity %d gives another text", capacity);
    whole = text;
  }
}

void receiverCapacity(const Options& options) {
  if (options.config_text.empty()) {
    skip("no --config-text");
  }
  std::string whole;
  for (const int capacity : kCapacities) {
    const auto size = static_cast<std::size_t>(capacity);
    const std::string full(size, '#');
    const GuardedBuffer buffer("the buffer", full.data(), full.size());
    expect(vexa_config_get_string(options.config_text.c_str(), buffer.as(), capacity) == 0,
           "no text %s", options.config_text.c_str());
    const std::string text(buffer.as(), strnlen(buffer.as(), size));
    expect(text.size() < size, "capacity %d, and no terminator", capacity);
    expect(text.compare(0, whole.size(), whole) == 0, "capacity %d gives another text", capacity);
    whole = text;
  }
}

void userAgent(const Options&) {
  const char* first = nullptr;
  if (vexa_ua_get_user_agent(0, &first) != 0) {
    skip("the platform has no user agent");
  }
  expect(first != nullptr && *first != '\0', "success without a text");
  const std::string text = first;
  const char* second = nullptr;
  expect(vexa_ua_get_user_agent(0, &second) == 0 && second != nullptr, "the text is gone");
  expect(text == first && text == second, "the text has changed");
}

const Implementation kImplementations[] = {
    {"config-absent", absentKeys},
    {"config-type", otherType},
    {"config-int", integers},
    {"config-mas-capacity", browserCapacity},
    {"config-capacity", receiverCapacity},
    {"user-agent", userAgent},
};

}  // namespace

std::vector<Implementation> configRules() {
  return {std::begin(kImplementations), std::end(kImplementations)};
}

}  // namespace check
