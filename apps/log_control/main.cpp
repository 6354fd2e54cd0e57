// vexa-logctl: shows and switches the module log of the processes on this machine.
//
// Exit status: 0 done, 1 not possible now, 2 usage.
#include <cstdio>
#include <string>

#include "apps/command_line.h"
#include "apps/log_control/commands.h"

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;

constexpr char kLevels[] =
    "0 silent, 1 errors (as for modules not in the list), 2 everything; others work as 1";

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("Shows and switches the module log of processes that use the media library.",
               "vexa-logctl");
  vexa::addVersion(&app);
  app.require_subcommand(1);
  app.footer(
      "Names are announced without their levels. Switching takes up to two seconds and is\n"
      "confirmed by the processes themselves. Of other users' processes only the port is shown.\n"
      "Exit status: 0 done, 1 not possible now, 2 usage.");

  app.add_subcommand("list", "print the modules in the list")->callback(&log_control::list);
  app.add_subcommand("clear", "empty the list")->callback(&log_control::clear);
  app.add_subcommand("watch", "print the list whenever it changes")->callback(&log_control::watch);

  std::string names;
  unsigned int level = 0;
  CLI::App* const set = app.add_subcommand("set", "put modules into the list at a level");
  set->add_option("NAMES", names, "names of modules, separated by commas")
      ->required()
      ->type_name("")
      ->check([](const std::string& text) {
        return log_control::validate(log_control::split(text, ','));
      });
  set->add_option("LEVEL", level, kLevels)
      ->required()
      ->type_name("")
      ->check(CLI::Range(0, 255).description(""));
  set->callback([&] { log_control::set(log_control::split(names, ','), level); });

  try {
    app.parse(argc, argv);
    return vexa::flushOutput(app.get_name()) ? kDone : kFailed;
  } catch (const CLI::ParseError& error) {
    return vexa::reportParseError(app, error);
  } catch (const log_control::Failure& failure) {
    fprintf(stderr, "vexa-logctl: %s\n", failure.what());
    return kFailed;
  }
}
