// vexa-trace: records the calls between browser, library and engine; shows, checks and replays
// them.
#include <cstdio>

#include "apps/command_line.h"
#include "apps/trace/commands.h"
#include "trace/reader.h"

namespace {

constexpr const char* kFooter =
    "Exit status: 0 done, 1 a breach (check) or a difference (diff, replay), 2 usage, 3 a file\n"
    "that cannot be read or written. record: that of the command.";

int status = trace::kExitOk;

void addRecord(CLI::App* app) {
  static trace::RecordOptions options;
  CLI::App* const command = app->add_subcommand("record", "run a command and record it");
  command->footer(
      "Secrets are left out but for their length and checksum: user and password in URLs\n"
      "(url-credentials), the page's and the licence server's custom data (custom-data), licence\n"
      "requests (licence-request) and answers (licence-answer).");
  command->add_option("-o,--output", options.output, "the trace (vexa.trace)")->type_name("FILE");
  command
      ->add_option("--limit", options.limit,
                   "newest bytes to keep, in megabytes or with K, M, G (64)")
      ->type_name("SIZE");
  command->add_option("--keep-secrets", options.secrets, "kinds of secret to keep")
      ->type_name("KIND,...");
  command->add_flag("--frames", options.frames, "keep the bytes of frames");
  command->add_option("COMMAND", options.command, "the program and its arguments")
      ->required()
      ->type_name("");
  command->positionals_at_end();
  command->callback([] { status = trace::record(options); });
}

void addShow(CLI::App* app) {
  static trace::ShowOptions options;
  CLI::App* const command = app->add_subcommand("show", "print a line for every record");
  command->add_option("FILE", options.file, "a trace")->required()->type_name("");
  command->add_option("--kind", options.kinds, "browser, listener, engine, callback, log")
      ->delimiter(',')
      ->type_name("KIND")
      ->check(CLI::IsMember({"browser", "listener", "engine", "callback", "log"}).description(""));
  command->add_option("--player", options.player, "of one player, from 1")->type_name("N");
  command->add_option("--from", options.from, "from this second on")->type_name("SECONDS");
  command->add_option("--to", options.to, "up to this second")->type_name("SECONDS");
  command->callback([] { status = trace::show(options); });
}

void addCheck(CLI::App* app) {
  static std::string file;
  CLI::App* const command =
      app->add_subcommand("check", "check engine and browser against their rules");
  command->footer(
      "A line for each breach: time, thread, rule. The engine's rules have the names that\n"
      "vexa-platform-check --list prints; the browser's begin with \"browser-\".");
  command->add_option("FILE", file, "a trace")->required()->type_name("");
  command->callback([] { status = trace::check(file); });
}

void addExport(CLI::App* app) {
  static std::string file, html, perfetto;
  CLI::App* const command = app->add_subcommand("export", "write a page or a file for viewers");
  command->add_option("FILE", file, "a trace")->required()->type_name("");
  command->add_option("--html", html, "a page that needs nothing else")->type_name("FILE");
  command->add_option("--perfetto", perfetto, "trace-event JSON")->type_name("FILE");
  command->callback([] {
    if (html.empty() && perfetto.empty()) {
      throw CLI::RequiredError("--html or --perfetto");
    }
    if (!html.empty()) {
      status = trace::exportHtml(file, html);
    }
    if (!perfetto.empty()) {
      status = trace::exportPerfetto(file, perfetto);
    }
  });
}

void addDiff(CLI::App* app) {
  static std::string file, other;
  CLI::App* const command = app->add_subcommand("diff", "compare the same film on two boxes");
  command->footer(
      "For each player the first record that differs, and the longest waits that do. Lines of the\n"
      "logs and questions of the position are left out.");
  command->add_option("A", file, "a trace")->required()->type_name("");
  command->add_option("B", other, "another one")->required()->type_name("");
  command->callback([] { status = trace::diff(file, other); });
}

void addReplay(CLI::App* app) {
  static std::string file;
  CLI::App* const command =
      app->add_subcommand("replay", "run the library again as recorded, and compare");
  command->footer(
      "The browser's calls are made again, and the engine returns and reports what was recorded,\n"
      "in the recorded order. What the library requests, reports, returns and logs is compared;\n"
      "the first difference is printed with the records around it.");
  command->add_option("FILE", file, "a trace")->required()->type_name("");
  command->callback([] { status = trace::replay(file); });
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app(
      "Records the calls between browser, library and engine; shows, checks, replays them.",
      "vexa-trace");
  vexa::addVersion(&app);
  app.require_subcommand(1);
  app.footer(kFooter);
  addRecord(&app);
  addShow(&app);
  addCheck(&app);
  addExport(&app);
  addDiff(&app);
  addReplay(&app);
  try {
    app.parse(argc, argv);
    return vexa::flushOutput(app.get_name()) ? status : trace::kExitFile;
  } catch (const CLI::ParseError& error) {
    const int reported = vexa::reportParseError(app, error);
    return reported == vexa::kFailedStatus ? trace::kExitFile : reported;
  } catch (const std::exception& error) {
    fprintf(stderr, "vexa-trace: %s\n", error.what());
    return trace::kExitFile;
  }
}
