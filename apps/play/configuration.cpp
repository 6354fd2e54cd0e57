#include "apps/play/configuration.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "log/media_log.h"

namespace play {
namespace {

constexpr char kVariable[] = "VEXA_CONFIG";
constexpr char kLogLevel[] = "browser_media_log_level";
constexpr char kEngineLog[] = "vmp_config_gst_debug_config";
constexpr char kUserAgent[] = "UserAgent";
constexpr char kProxy[] = "MediaplayerProxy";
constexpr char kHeaders[] = "HttpHeaders";  // joined by '|'

constexpr const char* kKeys[] = {kProxy,        kUserAgent,       kHeaders,
                                 "PrefAudLang", "PrefSubLang",    "ADEnabled",
                                 "SubEnabled",  "ParentalRating", "force_load_change_source",
                                 kLogLevel,     kEngineLog,       "vmp_config_log_level"};

[[noreturn]] void fail(const std::string& path) {
  throw std::system_error(errno, std::generic_category(), path);
}

std::string trim(const std::string& text) {
  constexpr char kBlanks[] = " \t\r\n\f\v";
  const size_t first = text.find_first_not_of(kBlanks);
  return first == std::string::npos
             ? ""
             : text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Checks one line. Returns its key; empty when it has none.
std::string keyOf(const std::string& line, const std::string& place) {
  const std::string text = trim(line);
  if (text.empty() || text.front() == '#') {
    return {};
  }
  const size_t equals = text.find('=');
  if (equals == std::string::npos) {
    std::fprintf(stderr, "vexa-play: %s: not a line of key=value\n", place.c_str());
    return {};
  }
  std::string key = trim(text.substr(0, equals));
  if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys)) {
    std::fprintf(stderr, "vexa-play: %s: unknown key '%s'\n", place.c_str(), key.c_str());
  }
  return key;
}

// The checked lines of a file, read once, so that it may be a pipe.
std::string readFile(const std::string& path, bool* has_level) {
  std::ifstream file(path);
  std::string text;
  int number = 0;
  for (std::string line; std::getline(file, line);) {
    *has_level |= keyOf(line, path + ":" + std::to_string(++number)) == kLogLevel;
    text += line + '\n';
  }
  if (!file.eof()) {
    fail(path);
  }
  return text;
}

// The lines that the options stand for.
std::string linesOf(const ConfigurationOptions& options) {
  std::string headers;
  for (const std::string& header : options.headers) {
    headers += (headers.empty() ? "" : "|") + header;
  }
  const bool is_level = options.engine_log.find(':') == std::string::npos;
  const bool has_engine_log = !options.engine_log.empty();
  const std::pair<const char*, std::string> lines[] = {
      {kEngineLog, has_engine_log && is_level ? "*:" + options.engine_log : options.engine_log},
      {kUserAgent, options.user_agent},
      {kProxy, options.proxy},
      {kHeaders, headers},
      {kLogLevel, options.log_level ? std::to_string(*options.log_level) : ""}};
  std::string text;
  for (const auto& [key, value] : lines) {
    if (!value.empty()) {
      text += std::string(key) + '=' + value + '\n';
    }
  }
  return text;
}

// Writes all of `text` into a new file and returns its path.
std::string writeCopy(const std::string& text) {
  std::string path = std::filesystem::temp_directory_path() / "vexa-play-XXXXXX";
  const int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) {
    fail(path);
  }
  close(fd);
  std::ofstream copy(path);
  copy << text;
  copy.close();
  if (!copy) {
    unlink(path.c_str());
    fail(path);
  }
  return path;
}

}  // namespace

std::string configurationHelp() {
  std::string help = "Configuration keys, of --config or of the file that VEXA_CONFIG names:\n ";
  size_t column = 1;
  for (const char* key : kKeys) {
    const std::string word = std::string(" ") + key;
    if (column + word.size() > 90) {
      help += "\n ";
      column = 1;
    }
    help += word;
    column += word.size();
  }
  return help + "\n";
}

Configuration::Configuration(const ConfigurationOptions& options) {
  const char* const inherited = std::getenv(kVariable);
  std::string path = options.file;
  if (path.empty() && inherited != nullptr) {
    path = inherited;
  }
  bool has_level = options.log_level.has_value();
  const std::string text = (path.empty() ? "" : readFile(path, &has_level)) + linesOf(options);
  if (text.empty()) {
    return;
  }
  copy_ = writeCopy(text);
  setenv(kVariable, copy_.c_str(), 1);
  // A browser reads the level at its start; one that is not there would be an error.
  if (has_level) {
    reset_media_log();
  }
}

Configuration::~Configuration() {
  if (!copy_.empty()) {
    unlink(copy_.c_str());
  }
}

}  // namespace play
