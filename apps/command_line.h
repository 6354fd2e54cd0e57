// What the programs' command lines have in common.
#ifndef APPS_COMMAND_LINE_H_
#define APPS_COMMAND_LINE_H_

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

namespace vexa {

constexpr int kFailedStatus = 1;
constexpr int kUsageStatus = 2;

// Adds --version, which prints "PROGRAM 1.2.3".
inline void addVersion(CLI::App* app) {
  app->set_version_flag("--version", app->get_name() + " " VEXA_VERSION, "Print the version");
}

// Whether all that was printed has been written; explained on standard error otherwise.
inline bool flushOutput(const std::string& program) {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
    return true;
  }
  std::fprintf(stderr, "%s: cannot write to standard output\n", program.c_str());
  return false;
}

// What is wrong: of a program with commands, the word that is none of them.
inline std::string explain(const CLI::App& app, const CLI::ParseError& error) {
  const bool lacks_command =
      app.get_require_subcommand_min() > 0 && app.get_subcommands().empty() &&
      error.get_exit_code() == static_cast<int>(CLI::ExitCodes::RequiredError);
  if (!lacks_command) {
    return error.what();
  }
  const std::vector<std::string> unknown = app.remaining();
  return (unknown.empty() ? "" : "unknown command '" + unknown[0] + "', ") +
         "a command is required";
}

// The exit status after `error`, which is explained on standard error; 0 after a help or version
// text, which goes to standard output.
inline int reportParseError(const CLI::App& app, const CLI::ParseError& error) {
  if (error.get_exit_code() == 0) {
    app.exit(error);
    return flushOutput(app.get_name()) ? 0 : kFailedStatus;
  }
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", app.get_name().c_str(),
               explain(app, error).c_str(), app.get_name().c_str());
  return kUsageStatus;
}

}  // namespace vexa

#endif  // APPS_COMMAND_LINE_H_
