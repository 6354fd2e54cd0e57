// What the command line asks for.
#ifndef APPS_PLAY_OPTIONS_H_
#define APPS_PLAY_OPTIONS_H_

#include <optional>
#include <string>

#include "interface/media_types.h"

namespace play {

enum class EventFormat { kAutomatic, kPlain, kJson };

// The page's part in a licence acquisition.
struct DrmOptions {
  bool on = false;
  std::string la_url;       // of the override; empty: none is sent
  std::string custom_data;  // empty: none is sent
  std::string header;       // file with the header to acquire by; empty: the stream's is awaited
  bool insist = false;      // play although there is no licence
};

struct Options {
  std::string url;  // absolute: a file path has been turned into a file URL
  EventFormat events = EventFormat::kAutomatic;
  vexa::VexaRect window = {0, 0, 1280, 720};
  std::optional<double> seek;  // Unit: seconds
  std::optional<int> rate;     // Unit: thousandths
  std::optional<int> volume;   // Unit: percent
  std::optional<int> loop;     // passes; 0 or less: endless
  std::optional<int> audio;
  std::optional<int> subtitle;              // a track of the media ...
  std::optional<std::string> subtitle_url;  // ... or a file beside it
  std::optional<double> stop_after;         // Unit: seconds
  std::optional<int> log_level;
  bool log_modules = false;  // log as a module of the browser stack, too
  std::string config;
  std::string snapshot;
  bool tracks = false;
  DrmOptions drm;
  bool mse = false;      // push frames instead of handing the URL over
  std::string mse_file;  // what to push: the URL as it was given
};

// Fills `options`. The exit status when the program is not to go on: 0 after --help, 2 after a
// mistake, which has been explained on standard error.
std::optional<int> parseOptions(int argc, char** argv, Options* options);

// `text` itself when it is empty or begins with a scheme, otherwise the file URL of that path.
std::string toUrl(const std::string& text);

}  // namespace play

#endif  // APPS_PLAY_OPTIONS_H_
