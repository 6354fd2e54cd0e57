#include "apps/play/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <vector>

namespace play {
namespace {

constexpr const char* kFooter =
    "Keys on a terminal: space pauses, left and right seek 5 s, up and down a minute,\n"
    "+ and - change the rate, a the audio track, t the subtitles, q ends.\n"
    "Exit status: 0 played to the end or to the asked stop, 1 playback error, 2 usage.";

constexpr double kMaxRate = 64;
constexpr double kMaxSeconds = 1e9;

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
  const bool good =
      CLI::detail::lexical_cast(text, seconds) && seconds >= 0 && seconds <= kMaxSeconds;
  return good ? "" : "not a number of seconds: " + text;
}

// The whole of `text` as a number.
bool parseInt(std::string_view text, int* number) {
  const char* const end = text.data() + text.size();
  const auto [stopped, error] = std::from_chars(text.data(), end, *number);
  return error == std::errc() && stopped == end;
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

}  // namespace

std::string toUrl(const std::string& text) {
  const size_t colon = text.find("://");
  const auto in_scheme = [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '+' || c == '-' || c == '.';
  };
  if (text.empty()) {
    return text;
  }
  if (colon != std::string::npos && colon > 0 &&
      std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), in_scheme)) {
    return text;
  }
  std::string url = "file://";
  for (const unsigned char c : std::filesystem::absolute(text).lexically_normal().string()) {
    if (std::isalnum(c) != 0 ||
        std::string_view("/-._~").find(static_cast<char>(c)) != std::string_view::npos) {
      url += static_cast<char>(c);
      continue;
    }
    constexpr std::string_view kHex = "0123456789ABCDEF";
    url += {'%', kHex[c >> 4], kHex[c & 15]};
  }
  return url;
}

std::optional<int> parseOptions(int argc, char** argv, Options* options) {
  CLI::App app("Plays a URL or a file the way a TV browser does.", "vexa-play");
  app.footer(kFooter);

  std::string events;
  std::string subtitle;
  std::string window;
  double rate = 1;

  app.add_option("url", options->url, "URL or path of the media")->required();
  app.add_option("--events", events, "A line per event: plain text, or a JSON object")
      ->check(CLI::IsMember({"plain", "json"}));
  app.add_option("--seek", options->seek, "Seek to this second once it plays")
      ->check(CLI::Validator(checkSeconds, ""));
  const CLI::Option* const rate_option =
      app.add_option("--rate", rate, "Play rate: 2 is double speed, -1 backwards")
          ->check(CLI::Validator(checkRate, ""));
  app.add_option("--volume", options->volume, "Volume in percent")->check(CLI::Range(0, 100));
  app.add_option("--loop", options->loop, "Passes to play; 0 for ever");
  app.add_option("--window", window, "Video window on the 1280x720 screen")
      ->check(CLI::Validator(checkWindow, ""))
      ->type_name("X,Y,W,H");
  app.add_flag("--mse", options->mse, "Take the file apart and push its frames to the player");
  addDrmOptions(&app, &options->drm);
  app.add_flag("--tracks", options->tracks, "Print a table of all tracks");
  app.add_option("--audio", options->audio, "Select this audio track")
      ->check(CLI::Range(0, 9999).description(""));
  app.add_option("--subtitle", subtitle, "Select this subtitle track, or add this file")
      ->type_name("INDEX|URL");
  app.add_option("--stop-after", options->stop_after, "Stop after so many seconds of playing")
      ->check(CLI::Validator(checkSeconds, ""));
  app.add_option("--snapshot", options->snapshot, "Write the screen before the stop, as PNG")
      ->type_name("FILE");
  app.add_option("--log-level", options->log_level, "Media log on standard error")
      ->check(CLI::Range(0, 3));
  app.add_flag("--log-modules", options->log_modules,
               "Log as the module vexa_demo, which vexa-logctl switches");
  app.add_option("--config", options->config, "Configuration, a file of key=value lines")
      ->check(CLI::ExistingFile.description(""))
      ->type_name("FILE");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? 0 : 2;
  }

  options->mse_file = options->url;
  options->url = toUrl(options->url);
  if (!events.empty()) {
    options->events = events == "json" ? EventFormat::kJson : EventFormat::kPlain;
  }
  if (rate_option->count() > 0) {
    options->rate = static_cast<int>(std::lround(rate * 1000));
  }
  if (!window.empty()) {
    parseWindow(window, &options->window);
  }
  if (int index = 0; parseInt(subtitle, &index) && index >= 0) {
    options->subtitle = index;
  } else if (!subtitle.empty()) {
    options->subtitle_url = toUrl(subtitle);
  }
  return std::nullopt;
}

}  // namespace play
