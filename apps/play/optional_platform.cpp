#include "apps/play/optional_platform.h"

#include <cstdio>

#include "apps/play/event.h"
#include "vexa_diagnostics.h"
#include "vexa_screen.h"

// A platform without them still links.
#pragma weak vexa_screen_save_png
#pragma weak vexa_diagnostics_last_error

namespace play {

std::string engineFailure(int error, bool lacks_licence) {
  std::string sentence = errorSentence(error);
  sentence += " (error " + std::to_string(error) + ")";
  char words[512];
  if (vexa_diagnostics_last_error != nullptr &&
      vexa_diagnostics_last_error(words, sizeof words) == 0) {
    sentence += std::string("\nvexa-play: the engine says: ") + printable(words);
  }
  if (lacks_licence) {
    sentence += "\nvexa-play: the stream is protected: try --drm";
  }
  return sentence;
}

bool saveScreen(const std::string& path) {
  if (vexa_screen_save_png == nullptr) {
    std::fprintf(stderr, "vexa-play: this platform has no screen to write to %s\n", path.c_str());
    return false;
  }
  if (vexa_screen_save_png(path.c_str()) != 0) {
    std::fprintf(stderr, "vexa-play: cannot write the screen to %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace play
