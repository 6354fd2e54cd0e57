// What the programs' command lines have in common.
#ifndef APPS_COMMAND_LINE_H_
#define APPS_COMMAND_LINE_H_

#include <CLI/CLI.hpp>
#include <cstdio>

namespace vexa {

constexpr int kUsageStatus = 2;

// Adds --version, which prints "PROGRAM 1.2.3".
inline void addVersion(CLI::App* app) {
  app->set_version_flag("--version", app->get_name() + " " VEXA_VERSION, "Print the version");
}

// The exit status after `error`, which is explained on standard error; 0 after a help or version
// text, which goes to standard output.
inline int reportParseError(const CLI::App& app, const CLI::ParseError& error) {
  if (error.get_exit_code() == 0) {
    return app.exit(error);
  }
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", app.get_name().c_str(), error.what(),
               app.get_name().c_str());
  return kUsageStatus;
}

}  // namespace vexa

#endif  // APPS_COMMAND_LINE_H_
