// vexa-play: plays URLs or files through the library, the way a browser does.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "apps/play/configuration.h"
#include "apps/play/demo_module.h"
#include "apps/play/optional_platform.h"
#include "apps/play/options.h"
#include "apps/play/output.h"
#include "apps/play/session.h"
#include "apps/play/stop_signals.h"
#include "apps/play/views.h"

namespace play {
namespace {

constexpr char kPreload[] = "LD_PRELOAD";

// The library binds its platform while it is loaded: another one has to be there before, which
// takes a new start of the program.
void usePlatform(const std::string& file, char** argv) {
  const std::string path = std::filesystem::canonical(file);
  const char* const inherited = std::getenv(kPreload);
  const std::string others = inherited == nullptr ? "" : inherited;
  if ((":" + others + ":").find(":" + path + ":") != std::string::npos) {
    choosePlatform(path);
    return;
  }
  // The dynamic linker only warns of what it cannot preload.
  if (dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL) == nullptr) {
    throw std::runtime_error(dlerror());
  }
  setenv(kPreload, (others.empty() ? path : others + ":" + path).c_str(), 1);
  execv("/proc/self/exe", argv);
  throw std::system_error(errno, std::generic_category(), "/proc/self/exe");
}

std::unique_ptr<View> makeView(const Options& options, Output* out, Clock::time_point start) {
  if (options.events == EventFormat::kJson) {
    return makeJsonView(out, start);
  }
  const bool is_terminal = isatty(out->fd()) != 0 && isatty(STDIN_FILENO) != 0;
  if (options.events == EventFormat::kAutomatic && is_terminal) {
    return makeLiveView(out);
  }
  return makePlainView(out, start);
}

// One after the other. The exit status of the last one when it ends all, else that of the first
// one that has failed.
int playAll(const Options& options, View* view, const Output* output, int stop_fd) {
  int status = 0;
  for (const Media& media : options.media) {
    if (options.media.size() > 1) {
      view->showMedia(media.url);
    }
    const Ending ending = Session(options, media, view, output, stop_fd).run();
    if (ending.is_last && ending.exit_status != 0) {
      return ending.exit_status;
    }
    status = std::max(status, ending.exit_status);
    if (ending.is_last) {
      break;
    }
  }
  return status;
}

int main(int argc, char** argv) {
  const Clock::time_point start = Clock::now();
  Options options;
  if (const std::optional<int> status = parseOptions(argc, argv, &options)) {
    return *status;
  }
  if (!options.platform.empty()) {
    usePlatform(options.platform, argv);
  }
  const int stop_fd = installStopSignals();
  const bool wants_notes = options.configuration.log_level.value_or(0) > 0;
  Output output(wants_notes, options.log_modules);
  const Configuration configuration(options.configuration);
  std::optional<DemoModule> demo;
  if (options.log_modules) {
    demo.emplace();
  }
  if (!applyEngineOptions(options.engine, options.mse)) {
    return 1;
  }
  const std::unique_ptr<View> view = makeView(options, &output, start);
  return playAll(options, view.get(), &output, stop_fd);
}

}  // namespace
}  // namespace play

int main(int argc, char** argv) {
  try {
    play::keepStandardFiles();
    return play::main(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vexa-play: %s\n", error.what());
    return 1;
  }
}
