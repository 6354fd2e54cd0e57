#include "apps/browser/options.h"

#include <glib.h>

#include <filesystem>

#include "apps/command_line.h"

namespace browser {
namespace {

// Pages look for the version of HbbTV and for five semicolons.
constexpr char kUserAgent[] =
    "Mozilla/5.0 (Linux; x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "HbbTV/1.5.1 (+DRM; Vexa; PC; 1.0; 1.0; PC;) vexa-browser/0.1";

constexpr char kFooter[] =
    "Commands of a script, one a line; each is answered by one line of JSON with the members at\n"
    "(seconds since the start), command and value, or error where it failed:\n"
    "  load URL      waits until the page has been loaded\n"
    "  js CODE       evaluates CODE in the page\n"
    "  key NAME      presses a key of the remote control: VK_RED, or the code 403\n"
    "  shot FILE     saves what is shown as PNG\n"
    "  sleep S       waits S seconds\n"
    "  quit          ends, as the end of the script does\n"
    "Keys: arrows, Enter, Backspace (back), F1 to F4 (red, green, yellow, blue), digits, page up\n"
    "and down, F5 play, F6 pause, F7 stop, F8 rewind, F9 fast forward, F10 info, s subtitles,\n"
    "t teletext, g guide, Ctrl+Q ends.\n"
    "The page's console and the library's notes go to standard error.\n"
    "Without --config the configuration is the file that VEXA_CONFIG names; its keys are those of\n"
    "vexa-play.\n"
    "Exit status: 0 ended, 1 cannot start, 2 usage.";

// A path becomes the URL of the file.
std::string toUrl(const std::string& text) {
  std::error_code error;
  if (text.find("://") != std::string::npos || !std::filesystem::exists(text, error)) {
    return text;
  }
  char* uri = g_filename_to_uri(std::filesystem::absolute(text).c_str(), nullptr, nullptr);
  std::string url = uri;
  g_free(uri);
  return url;
}

}  // namespace

std::optional<int> parseOptions(int argc, char** argv, Options* options) {
  CLI::App app{"Shows pages for televisions (HbbTV); their media objects play through the library.",
               "vexa-browser"};
  options->user_agent = kUserAgent;
  app.footer(kFooter);
  vexa::addVersion(&app);
  app.add_option("URL", options->url, "Page, or the path of one");
  app.add_option("--script", options->script, "Takes commands from a file; - is standard input")
      ->type_name("FILE|-");
  app.add_flag("--events", options->events,
               "Prints every event of the players' listeners and of the pages as a line of JSON");
  app.add_option("--snapshot", options->snapshot, "Saves the page once it has been loaded, as PNG")
      ->type_name("FILE");
  app.add_option("--user-agent", options->user_agent, "Name of the browser in requests")
      ->type_name("TEXT");
  app.add_option("--config", options->config, "Configuration: lines of key=value")
      ->type_name("FILE")
      ->check(CLI::ExistingFile.description(""));
  app.add_option("--log-level", options->log_level, "The library's media log")
      ->type_name("0..3")
      ->check(CLI::Range(0, 3).description(""));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return vexa::reportParseError(app, error);
  }
  options->url = toUrl(options->url);
  return std::nullopt;
}

}  // namespace browser
