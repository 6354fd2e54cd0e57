// vexa-play: plays a URL or a file through the library, the way a browser does.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "apps/play/demo_module.h"
#include "apps/play/options.h"
#include "apps/play/session.h"
#include "apps/play/stop_signals.h"
#include "apps/play/views.h"
#include "log/media_log.h"

namespace play {
namespace {

// The configuration that the library sees: the user's file, with the log level of the command line
// behind it. The copy lives as long as the library may read it.
class Configuration {
 public:
  explicit Configuration(const Options& options) {
    if (!options.config.empty()) {
      setenv("VEXA_CONFIG", options.config.c_str(), 1);
    }
    if (options.log_level) {
      appendLevel(*options.log_level);
    }
    // A browser reads the level at its start. Without a configuration there is none to read.
    if (options.log_level || !options.config.empty()) {
      reset_media_log();
    }
  }
  ~Configuration() {
    if (!copy_.empty()) {
      unlink(copy_.c_str());
    }
  }
  Configuration(const Configuration&) = delete;
  Configuration& operator=(const Configuration&) = delete;

 private:
  void appendLevel(int level) {
    std::string path = std::filesystem::temp_directory_path() / "vexa-play-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) {
      throw std::system_error(errno, std::generic_category(), path);
    }
    close(fd);
    copy_ = path;
    std::ofstream copy(copy_);
    if (const char* const original = std::getenv("VEXA_CONFIG"); original != nullptr) {
      std::ifstream file(original);
      for (std::string line; std::getline(file, line);) {
        copy << line << '\n';
      }
    }
    copy << "browser_media_log_level=" << level << '\n';
    copy.close();
    if (!copy) {
      throw std::system_error(errno, std::generic_category(), copy_);
    }
    setenv("VEXA_CONFIG", copy_.c_str(), 1);
  }

  std::string copy_;
};

// The program's own output. The library and the engine print notes to standard output, which would
// fall into the events: they go where the rest of the log goes, or nowhere. The module log's place
// is standard output, so that who asks for it gets both there.
std::FILE* takeStandardOutput(const Options& options) {
  const int own = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  std::FILE* const out = own < 0 ? nullptr : fdopen(own, "w");
  if (out == nullptr) {
    throw std::system_error(errno, std::generic_category(), "standard output");
  }
  if (options.log_modules) {
    return out;
  }
  const bool notes_wanted = options.log_level.value_or(0) > 0;
  const int notes = notes_wanted ? STDERR_FILENO : open("/dev/null", O_WRONLY | O_CLOEXEC);
  dup2(notes, STDOUT_FILENO);
  if (!notes_wanted && notes >= 0) {
    close(notes);
  }
  return out;
}

std::unique_ptr<View> makeView(const Options& options, std::FILE* out, Clock::time_point start) {
  if (options.events == EventFormat::kJson) {
    return makeJsonView(out, start);
  }
  const bool terminal = isatty(fileno(out)) != 0 && isatty(STDIN_FILENO) != 0;
  if (options.events == EventFormat::kAutomatic && terminal) {
    return makeLiveView(out);
  }
  return makePlainView(out, start);
}

int main(int argc, char** argv) {
  const Clock::time_point start = Clock::now();
  Options options;
  if (const std::optional<int> status = parseOptions(argc, argv, &options)) {
    return *status;
  }

  const int stop_fd = installStopSignals();
  std::FILE* const out = takeStandardOutput(options);
  const Configuration configuration(options);
  std::optional<DemoModule> demo;
  if (options.log_modules) {
    demo.emplace();
  }
  const std::unique_ptr<View> view = makeView(options, out, start);
  Session session(options, view.get(), out, stop_fd);
  return session.run();
}

}  // namespace
}  // namespace play

int main(int argc, char** argv) {
  try {
    return play::main(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vexa-play: %s\n", error.what());
    return 1;
  }
}
