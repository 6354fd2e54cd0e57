// The command line of vexa-browser.
#ifndef APPS_BROWSER_OPTIONS_H_
#define APPS_BROWSER_OPTIONS_H_

#include <optional>
#include <string>

namespace browser {

struct Options {
  std::string url;               // empty: an empty page
  std::string script;            // a file of commands, "-" for standard input; empty: none
  bool events = false;           // every event of listeners and pages as a JSON line
  std::string snapshot;          // where the page is saved once it has been loaded; empty: nowhere
  std::string user_agent;        // never empty
  std::string config;            // the platform's configuration file; empty: none
  std::optional<int> log_level;  // of the library's media log, 0 to 3; none: the configuration's
};

// Returns the exit status where the program has to end at once: 0 after --help and --version, 2 for
// a usage error, which has been reported.
std::optional<int> parseOptions(int argc, char** argv, Options* options);

}  // namespace browser

#endif  // APPS_BROWSER_OPTIONS_H_
