// Both configuration stores of the contract, served by one text file.
//
// A line is `key = value`; blanks around both are ignored, and so are empty lines, lines that begin
// with '#' and lines without '='. A '#' further on belongs to the value: URLs carry it. Of several
// lines with the same key the last one counts, so that settings can be appended to a file.
#include "platform/gstreamer/system/config_store.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "vexa_config.h"

namespace {

std::string_view trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\f\v";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

int readInt(std::string_view key, int* value) {
  const std::optional<std::string> text = vexa_gst::readConfig(key);
  if (!text || value == nullptr) {
    return -1;
  }
  int number = 0;
  const char* const end = text->data() + text->size();
  const auto [stopped, error] = std::from_chars(text->data(), end, number);
  if (error != std::errc() || stopped != end) {
    return -1;
  }
  *value = number;
  return 0;
}

}  // namespace

namespace vexa_gst {

std::optional<std::string> readConfig(std::string_view key) {
  const char* const path = std::getenv("VEXA_CONFIG");
  if (path == nullptr) {
    return std::nullopt;
  }
  std::ifstream file(path);
  std::optional<std::string> found;
  for (std::string line; std::getline(file, line);) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos || trim(line).front() == '#') {
      continue;
    }
    const std::string_view whole = line;
    if (trim(whole.substr(0, equals)) == key) {
      found = trim(whole.substr(equals + 1));
    }
  }
  return found;
}

}  // namespace vexa_gst

int vexa_mas_config_get_string(const std::string& key, char* buffer, int* length) {
  if (buffer == nullptr || length == nullptr || *length < 0) {
    return -1;
  }
  const std::optional<std::string> text = vexa_gst::readConfig(key);
  if (!text) {
    return -1;
  }
  const size_t size = std::min(text->size(), static_cast<size_t>(*length));
  std::memcpy(buffer, text->data(), size);
  *length = static_cast<int>(size);
  return 0;
}

int vexa_mas_config_get_int(const std::string& key, int* value) { return readInt(key, value); }

extern "C" {

int vexa_config_get_string(const char* key, char* buffer, int capacity) {
  if (key == nullptr || buffer == nullptr || capacity <= 0) {
    return -1;
  }
  const std::optional<std::string> text = vexa_gst::readConfig(key);
  if (!text) {
    return -1;
  }
  const size_t size = std::min(text->size(), static_cast<size_t>(capacity) - 1);
  std::memcpy(buffer, text->data(), size);
  buffer[size] = '\0';
  return 0;
}

int vexa_config_get_int(const char* key, int* value) {
  return key == nullptr ? -1 : readInt(key, value);
}

}  // extern "C"
