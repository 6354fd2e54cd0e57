#include "apps/browser/configuration.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace browser {
namespace {

constexpr char kVariable[] = "VEXA_CONFIG";

}  // namespace

Configuration::Configuration(const Options& options) {
  const char* const inherited = std::getenv(kVariable);
  std::string path = options.config;
  if (path.empty() && inherited != nullptr) {
    path = inherited;
  }
  if (options.log_level) {
    writeCopy(options, path);
    path = copy_;
  }
  if (!path.empty()) {
    setenv(kVariable, std::filesystem::absolute(path).c_str(), 1);
  }
}

Configuration::~Configuration() {
  if (!copy_.empty()) {
    unlink(copy_.c_str());
  }
}

void Configuration::writeCopy(const Options& options, const std::string& source) {
  std::error_code no_folder;
  copy_ = std::filesystem::temp_directory_path(no_folder) / "vexa-browser-XXXXXX";
  const int fd = mkostemp(copy_.data(), O_CLOEXEC);
  if (fd < 0) {
    error_ = "cannot make " + copy_;
    copy_.clear();
    return;
  }
  close(fd);
  std::ofstream copy(copy_);
  for (std::ifstream file(source); file.peek() != EOF;) {
    std::string line;
    std::getline(file, line);
    copy << line << '\n';
  }
  copy << "browser_media_log_level=" << *options.log_level << '\n';
  copy.close();
  if (!copy) {
    error_ = "cannot write " + copy_;
  }
}

}  // namespace browser
