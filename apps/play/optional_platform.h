// What a platform may offer beyond its contract, and may not.
#ifndef APPS_PLAY_OPTIONAL_PLATFORM_H_
#define APPS_PLAY_OPTIONAL_PLATFORM_H_

#include <string>

#include "apps/play/options.h"

namespace play {

// From here on this platform counts, and not the linked one. `file`: its library, which has been
// loaded. Thread: the main thread.
void choosePlatform(const std::string& file);

// Sets what holds for all players; `is_fed`: they fetch nothing themselves. False after a sentence
// on standard error.
bool applyEngineOptions(const EngineOptions& options, bool is_fed);

// The sentence for an error code of `IMediaPlayerListener::onError`. Codes stand for many causes:
// the engine's own words follow on a line of their own, and a hint if `lacks_licence`.
std::string engineFailure(int error, bool lacks_licence);

// Writes the screen to a PNG file. False after a sentence on standard error.
bool saveScreen(const std::string& path);

}  // namespace play

#endif  // APPS_PLAY_OPTIONAL_PLATFORM_H_
