#include "apps/play/options.h"

#include <libxml/uri.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string_view>

#include "apps/command_line.h"
#include "apps/play/configuration.h"
#include "apps/play/controls.h"

namespace play {
namespace {

constexpr double kMaxRate = 64;
constexpr double kMaxSeconds = 1e9;
constexpr char kStandardInput[] = "-";

// A rate that is no rate at all, or that rounds to a standstill.
std::string checkRate(const std::string& text) {
  double rate = 0;
  if (!CLI::detail::lexical_cast(text, rate) || std::isnan(rate)) {
    return "not a number: " + text;
  }
  if (std::abs(rate) < 0.001 || std::abs(rate) > kMaxRate) {
    return "neither 0.001 to 64 nor -64 to -0.001: " + text;
  }
  return {};
}

std::string checkSeconds(const std::string& text) {
  double seconds = 0;
  const bool is_good =
      CLI::detail::lexical_cast(text, seconds) && seconds >= 0 && seconds <= kMaxSeconds;
  return is_good ? "" : "not a number of seconds: " + text;
}

// The whole of `text` as a number.
bool parseInt(std::string_view text, int* number) {
  const char* const end = text.data() + text.size();
  const auto [stopped, error] = std::from_chars(text.data(), end, *number);
  return error == std::errc() && stopped == end;
}

CLI::Validator inRange(int first, int last) {
  return CLI::Validator(
      [first, last](const std::string& text) -> std::string {
        int number = 0;
        if (parseInt(text, &number) && number >= first && number <= last) {
          return {};
        }
        return "not a whole number from " + std::to_string(first) + " to " + std::to_string(last) +
               ": " + text;
      },
      "");
}

bool parseWindow(const std::string& text, vexa::VexaRect* window) {
  std::array<int, 4> numbers{};
  const std::vector<std::string> parts = CLI::detail::split(text, ',');
  if (parts.size() != numbers.size()) {
    return false;
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    if (!parseInt(parts[i], &numbers[i])) {
      return false;
    }
  }
  *window = {numbers[0], numbers[1], numbers[2], numbers[3]};
  return true;
}

std::string checkWindow(const std::string& text) {
  vexa::VexaRect window;
  return parseWindow(text, &window) ? "" : "not four whole numbers X,Y,W,H: " + text;
}

// What would end the line of a configuration file.
std::string checkLine(const std::string& text) {
  const bool is_line =
      std::none_of(text.begin(), text.end(), [](unsigned char c) { return std::iscntrl(c) != 0; });
  return is_line ? "" : "it holds control characters";
}

// "Name: value", as a request carries it.
std::string checkHeader(const std::string& text) {
  constexpr std::string_view kMarks = "!#$%&'*+-.^_`~";
  const size_t colon = text.find(':');
  const auto is_in_name = [&](unsigned char c) {
    return std::isalnum(c) != 0 || kMarks.find(static_cast<char>(c)) != std::string_view::npos;
  };
  if (colon == std::string::npos || colon == 0 ||
      !std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), is_in_name)) {
    return "not NAME: VALUE: " + text;
  }
  return text.find('|') == std::string::npos ? checkLine(text) : "it holds a '|': " + text;
}

// A level for everything, or the framework's own list of categories and levels.
std::string checkEngineLog(const std::string& text) {
  constexpr size_t kMaxText = 127;  // of the configuration key
  int level = 0;
  if (parseInt(text, &level)) {
    return level >= 0 && level <= 9 ? "" : "not a level from 0 to 9: " + text;
  }
  const bool is_list = text.find(':') != std::string::npos && text.size() <= kMaxText;
  return is_list ? checkLine(text) : "neither a level nor CATEGORY:LEVEL[,...]: " + text;
}

bool hasScheme(const std::string& text) {
  const size_t colon = text.find("://");
  const auto is_in_scheme = [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '+' || c == '-' || c == '.';
  };
  return colon != std::string::npos && colon > 0 &&
         std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), is_in_scheme);
}

std::string checkMedia(const std::string& text) {
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (text.compare(0, scheme.size(), scheme) == 0 &&
        (text.size() == scheme.size() || text[scheme.size()] == '/')) {
      return "no server in " + text;
    }
  }
  return {};
}

// The path of an argument that is not a URL; `file:PATH` is one, too.
std::string pathOf(const std::string& text) {
  constexpr std::string_view kFile = "file:";
  return text.compare(0, kFile.size(), kFile) == 0 ? text.substr(kFile.size()) : text;
}

// `text` itself when it is empty or begins with a scheme, otherwise the file URL of that path.
std::string toUrl(const std::string& text) {
  if (text.empty() || hasScheme(text)) {
    return text;
  }
  const std::string path = std::filesystem::absolute(pathOf(text)).lexically_normal().string();
  const std::unique_ptr<xmlChar, decltype(xmlFree)> escaped(
      xmlURIEscapeStr(reinterpret_cast<const xmlChar*>(path.c_str()),
                      reinterpret_cast<const xmlChar*>("/")),
      xmlFree);
  return "file://" + std::string(reinterpret_cast<const char*>(escaped.get()));
}

Media mediaOf(const std::string& text) {
  if (text == kStandardInput) {
    return {"fd://0", "pipe:0"};
  }
  return {toUrl(text), hasScheme(text) ? text : pathOf(text)};
}

// A player goes on without a subtitle file that it cannot read: one that is not there is a mistake.
std::string checkSubtitle(const std::string& text) {
  int index = 0;
  std::error_code error;
  if (parseInt(text, &index) || hasScheme(text) || std::filesystem::exists(pathOf(text), error)) {
    return {};
  }
  return "neither a track nor a file: " + text;
}

// The library's DRM agent is for media that the engine fetches by itself.
void addDrmOptions(CLI::App* app, DrmOptions* drm) {
  CLI::Option* const on = app->add_flag("--drm", drm->on, "Obtain a PlayReady licence, as a page")
                              ->excludes(app->get_option("--mse"));
  app->add_option("--drm-la-url", drm->la_url, "Override the licence server")
      ->needs(on)
      ->type_name("URL");
  app->add_option("--drm-custom-data", drm->custom_data, "Set custom data for the licence server")
      ->needs(on);
  app->add_option("--drm-header", drm->header, "Acquire before the load, by this WRMHEADER")
      ->needs(on)
      ->check(CLI::ExistingFile.description(""))
      ->type_name("FILE");
  app->add_flag("--drm-insist", drm->insist, "Play although there is no licence")->needs(on);
}

void addConfigurationOptions(CLI::App* app, ConfigurationOptions* options) {
  app->add_option("--config", options->file, "Configuration, a file of key=value lines")
      ->check(CLI::ExistingPath.description(""))
      ->type_name("FILE");
  app->add_option("--user-agent", options->user_agent, "User agent of HTTP requests")
      ->check(CLI::Validator(checkLine, ""))
      ->type_name("TEXT");
  app->add_option("--proxy", options->proxy, "Proxy for HTTP requests")
      ->check(CLI::Validator(checkLine, ""))
      ->type_name("URL");
  app->add_option("--header", options->headers, "A header of HTTP requests; more than once")
      ->check(CLI::Validator(checkHeader, ""))
      ->allow_extra_args(false)  // what follows the value is the next argument
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->type_name("NAME:VALUE");
  app->add_option("--log-level", options->log_level,
                  "Media log on standard error: 0 none, 1 errors, 2 information, 3 all")
      ->check(inRange(0, 3))
      ->type_name("LEVEL");
  app->add_option("--engine-log", options->engine_log,
                  "The engine's log, in /tmp/output.log: 0 to 9, or CATEGORY:LEVEL[,...]")
      ->check(CLI::Validator(checkEngineLog, ""))
      ->type_name("LEVEL");
}

// What testers ask for. `--verbose` stands for levels of both logs.
void addEngineOptions(CLI::App* app, EngineOptions* engine, int* verbosity) {
  CLI::Option* const no_video =
      app->add_flag("--no-video", engine->no_video, "Play the sound only, without a picture");
  app->add_flag("--no-audio", engine->no_audio, "Play the picture only, without sound")
      ->excludes(no_video);
  app->add_flag("--insecure", engine->insecure, "Do not verify the certificates of servers");
  app->add_flag("-v,--verbose", *verbosity,
                "More of the logs: -vv all of the media log, -vvv the engine's, too");
}

// What the parser leaves as text.
struct Texts {
  std::vector<std::string> media;
  std::string events;
  std::string subtitle;
  std::string window;
  double rate = 1;
  int verbosity = 0;
  const CLI::Option* rate_option = nullptr;
};

void addPlaybackOptions(CLI::App* app, PlaybackOptions* playback, Texts* texts) {
  const CLI::Validator seconds(checkSeconds, "");
  app->add_option("--start", playback->start, "Begin at this second")
      ->check(seconds)
      ->type_name("SECONDS");
  app->add_option("--end", playback->end, "End at this second of the media")
      ->check(seconds)
      ->type_name("SECONDS");
  app->add_option("--seek", playback->seek, "Seek to this second once it plays")
      ->check(seconds)
      ->type_name("SECONDS");
  app->add_option("--stop-after", playback->stop_after, "Stop after so many seconds of playing")
      ->check(seconds)
      ->type_name("SECONDS");
  texts->rate_option =
      app->add_option("--rate", texts->rate, "Play rate: 2 is double speed, -1 backwards")
          ->check(CLI::Validator(checkRate, ""))
          ->type_name("FACTOR");
  app->add_option("--volume", playback->volume, "Volume, 0 to 100")
      ->check(inRange(0, 100))
      ->type_name("PERCENT");
  app->add_flag("--mute", playback->mute, "Begin without sound; the key m brings it back");
  app->add_option("--loop", playback->loop, "Passes to play; 0 for ever")
      ->check(inRange(0, 1000000000))
      ->excludes(app->get_option("--mse"))
      ->type_name("PASSES");
  app->add_option("--audio", playback->audio, "Select this audio track")
      ->check(inRange(0, 9999))
      ->type_name("INDEX");
  app->add_option("--subtitle", texts->subtitle, "Select this subtitle track, or add this file")
      ->check(CLI::Validator(checkSubtitle, ""))
      ->type_name("INDEX|URL");
}

void addOptions(CLI::App* app, Options* options, Texts* texts) {
  vexa::addVersion(app);
  app->add_option("url", texts->media, "URLs or paths of the media, '-' for standard input")
      ->required()
      ->check(CLI::Validator(checkMedia, ""))
      ->type_name("URL");
  app->add_option("--events", texts->events, "A line per event: plain text, or a JSON object")
      ->check(CLI::IsMember({"plain", "json"}).description(""))
      ->type_name("plain|json");
  app->add_option("--window", texts->window, "Video window on the 1280x720 screen")
      ->check(CLI::Validator(checkWindow, ""))
      ->type_name("X,Y,W,H");
  app->add_option("--snapshot", options->snapshot, "Write the screen before the stop, as PNG")
      ->type_name("FILE");
  app->add_flag("--tracks", options->tracks, "Print a table of all tracks");
  app->add_flag("--mse", options->mse, "Take the file apart and push its frames to the player");
  addPlaybackOptions(app, &options->playback, texts);
  addDrmOptions(app, &options->drm);
  addConfigurationOptions(app, &options->configuration);
  addEngineOptions(app, &options->engine, &texts->verbosity);
  app->add_flag("--log-modules", options->log_modules,
                "Log as the module vexa_demo, which vexa-logctl switches");
  app->add_option("--platform", options->platform,
                  "A platform's shared library, in place of the linked one")
      ->check(CLI::ExistingFile.description(""))
      ->type_name("FILE");
}

// Levels that were given by themselves stay.
void raiseLogs(int verbosity, ConfigurationOptions* configuration) {
  struct Levels {
    int library;
    const char* engine;
  };
  constexpr Levels kVerbosities[] = {{2, ""}, {3, ""}, {3, "4"}, {3, "6"}};
  if (verbosity <= 0) {
    return;
  }
  const int last = static_cast<int>(std::size(kVerbosities));
  const Levels& levels = kVerbosities[std::min(verbosity, last) - 1];
  configuration->log_level = configuration->log_level.value_or(levels.library);
  if (configuration->engine_log.empty()) {
    configuration->engine_log = levels.engine;
  }
}

void fillFrom(const Texts& texts, Options* options) {
  raiseLogs(texts.verbosity, &options->configuration);
  for (const std::string& text : texts.media) {
    options->media.push_back(mediaOf(text));
    options->reads_media = options->reads_media || text == kStandardInput;
  }
  if (!texts.events.empty()) {
    options->events = texts.events == "json" ? EventFormat::kJson : EventFormat::kPlain;
  }
  if (texts.rate_option->count() > 0) {
    options->playback.rate = static_cast<int>(std::lround(texts.rate * 1000));
  }
  if (!texts.window.empty()) {
    parseWindow(texts.window, &options->window);
  }
  if (int index = 0; parseInt(texts.subtitle, &index) && index >= 0) {
    options->playback.subtitle = index;
  } else if (!texts.subtitle.empty()) {
    options->playback.subtitle_url = toUrl(texts.subtitle);
  }
}

// What no single option shows.
void checkTogether(const Texts& texts, const Options& options) {
  if (std::count(texts.media.begin(), texts.media.end(), kStandardInput) > 1) {
    throw CLI::ValidationError("url", "standard input can be played once");
  }
  const PlaybackOptions& playback = options.playback;
  if (playback.start && playback.end && *playback.start >= *playback.end) {
    throw CLI::ValidationError("--end", "it is not after --start");
  }
}

}  // namespace

std::optional<int> parseOptions(int argc, char** argv, Options* options) {
  CLI::App app("Plays URLs or files the way a TV browser does.", "vexa-play");
  app.footer(
      std::string(kKeyHelp) + "\n" + configurationHelp() +
      "\nExit status: 0 played to the end or to the requested stop, 1 playback error, or the\n"
      "events cannot be written, 2 usage; 128 and the signal's number after a signal.");
  Texts texts;
  addOptions(&app, options, &texts);
  try {
    app.parse(argc, argv);
    checkTogether(texts, *options);
  } catch (const CLI::ParseError& error) {
    return vexa::reportParseError(app, error);
  }
  fillFrom(texts, options);
  return std::nullopt;
}

}  // namespace play
