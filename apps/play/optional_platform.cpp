#include "apps/play/optional_platform.h"

#include <dlfcn.h>

#include <cstdio>

#include "apps/play/event.h"
#include "vexa_diagnostics.h"
#include "vexa_engine_options.h"
#include "vexa_screen.h"

// A platform without them still links.
#pragma weak vexa_screen_save_png
#pragma weak vexa_diagnostics_last_error
#pragma weak vexa_options_set_streams
#pragma weak vexa_options_set_certificate_check

namespace play {
namespace {

void* chosen_platform = nullptr;

// The function of the platform in use; null when it has none. What a chosen platform lacks is not
// to be that of the linked one.
template <typename Function>
Function* inPlatform(Function* linked, const char* name) {
  return chosen_platform == nullptr ? linked
                                    : reinterpret_cast<Function*>(dlsym(chosen_platform, name));
}

// Sets an option by `set`, the platform's function for it.
template <typename... Values>
bool apply(const char* option, int (*set)(Values...), Values... values) {
  const char* const trouble = set == nullptr        ? "has no function for"
                              : set(values...) != 0 ? "refuses"
                                                    : nullptr;
  if (trouble != nullptr) {
    std::fprintf(stderr, "vexa-play: this platform %s %s\n", trouble, option);
  }
  return trouble == nullptr;
}

}  // namespace

void choosePlatform(const std::string& file) {
  chosen_platform = dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
}

bool applyEngineOptions(const EngineOptions& options, bool is_fed) {
  if (options.insecure) {
    std::fprintf(stderr, "vexa-play: --insecure: the certificates of servers are not verified\n");
  }
  // With --mse this program fetches and leaves out streams itself.
  if (is_fed) {
    return true;
  }
  if (options.no_video || options.no_audio) {
    const auto set = inPlatform(vexa_options_set_streams, "vexa_options_set_streams");
    if (!apply(options.no_video ? "--no-video" : "--no-audio", set, options.no_video ? 0 : 1,
               options.no_audio ? 0 : 1)) {
      return false;
    }
  }
  const auto set =
      inPlatform(vexa_options_set_certificate_check, "vexa_options_set_certificate_check");
  return !options.insecure || apply("--insecure", set, 0);
}

std::string engineFailure(int error, bool lacks_licence) {
  std::string sentence = errorSentence(error);
  sentence += " (error " + std::to_string(error) + ")";
  char words[512];
  const auto last_error = inPlatform(vexa_diagnostics_last_error, "vexa_diagnostics_last_error");
  if (last_error != nullptr && last_error(words, sizeof words) == 0) {
    sentence += std::string("\nvexa-play: the engine says: ") + printable(words);
  }
  if (lacks_licence) {
    sentence += "\nvexa-play: the stream is protected: try --drm";
  }
  return sentence;
}

bool saveScreen(const std::string& path) {
  const auto save_png = inPlatform(vexa_screen_save_png, "vexa_screen_save_png");
  if (save_png == nullptr) {
    std::fprintf(stderr, "vexa-play: this platform has no screen to write to %s\n", path.c_str());
    return false;
  }
  if (save_png(path.c_str()) != 0) {
    std::fprintf(stderr, "vexa-play: cannot write the screen to %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace play
