#include "apps/browser/configuration.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace browser {
namespace {

constexpr char kVariable[] = "VEXA_CONFIG";

// The last line of a key counts: the file may name another browser to the servers of media.
std::string linesOf(const Options& options, const std::string& path) {
  std::ifstream file(path);
  std::string text = "UserAgent=" + options.user_agent + '\n';
  text.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (options.log_level) {
    text += "\nbrowser_media_log_level=" + std::to_string(*options.log_level) + '\n';
  }
  return text;
}

}  // namespace

Configuration::Configuration(const Options& options) {
  const char* const inherited = std::getenv(kVariable);
  const std::string path =
      options.config.empty() && inherited != nullptr ? inherited : options.config;
  const std::string text = linesOf(options, path);
  copy_ = memfd_create("configuration", MFD_CLOEXEC);
  if (copy_ < 0 || write(copy_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    error_ = std::string("cannot copy the configuration: ") + std::strerror(errno);
    return;
  }
  const std::string name = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(copy_);
  setenv(kVariable, name.c_str(), 1);
}

Configuration::~Configuration() {
  if (copy_ >= 0) {
    close(copy_);
  }
}

}  // namespace browser
