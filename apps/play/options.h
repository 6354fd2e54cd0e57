// What the command line requests.
#ifndef APPS_PLAY_OPTIONS_H_
#define APPS_PLAY_OPTIONS_H_

#include <optional>
#include <string>
#include <vector>

#include "interface/media_types.h"

namespace play {

// One of the media to play.
struct Media {
  std::string url;    // absolute: a file path has been turned into a file URL
  std::string input;  // for libavformat: the argument as it was given
};

enum class EventFormat { kAutomatic, kPlain, kJson };

// What a browser's platform reads from its configuration. Empty: not requested.
struct ConfigurationOptions {
  std::string file;
  std::optional<int> log_level;
  std::string engine_log;  // debug categories and levels, as the framework writes them
  std::string user_agent;
  std::string proxy;
  std::vector<std::string> headers;  // each "Name: value"
};

// What is left out or relaxed, for testers.
struct EngineOptions {
  bool no_video = false;
  bool no_audio = false;
  bool insecure = false;  // servers with any certificate
};

// What is selected and applied when the media is there.
struct PlaybackOptions {
  std::optional<double> start;  // Unit: seconds; sought before playback
  std::optional<double> seek;   // Unit: seconds; sought once it plays
  std::optional<double> end;    // Unit: seconds of the media
  std::optional<int> rate;      // Unit: thousandths
  std::optional<int> volume;    // Unit: percent
  bool mute = false;
  std::optional<int> loop;  // passes; 0: endless
  std::optional<int> audio;
  std::optional<int> subtitle;              // a track of the media ...
  std::optional<std::string> subtitle_url;  // ... or a file next to it
  std::optional<double> stop_after;         // Unit: seconds
};

// The page's part in a licence acquisition.
struct DrmOptions {
  bool on = false;
  std::string la_url;       // of the override; empty: none is sent
  std::string custom_data;  // empty: none is sent
  std::string header;       // file with the header to acquire by; empty: the stream's is awaited
  bool insist = false;      // play although there is no licence
};

struct Options {
  std::vector<Media> media;
  EventFormat events = EventFormat::kAutomatic;
  vexa::VexaRect window = {0, 0, 1280, 720};
  PlaybackOptions playback;
  ConfigurationOptions configuration;
  DrmOptions drm;
  EngineOptions engine;
  bool mse = false;          // push frames instead of handing the URL over
  bool log_modules = false;  // log as a module of the browser stack, too
  bool tracks = false;
  bool reads_media = false;  // standard input is one of the media, and no keyboard
  std::string snapshot;
  std::string platform;  // a shared library in place of the linked platform
};

// Fills `options`. The exit status when the program is not to go on: 0 after --help and --version,
// 2 after a mistake, which has been explained on standard error.
std::optional<int> parseOptions(int argc, char** argv, Options* options);

}  // namespace play

#endif  // APPS_PLAY_OPTIONS_H_
