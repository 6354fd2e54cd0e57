// vexa-platform-check: holds a platform against the contract of platform/include and prints TAP.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "apps/platform_check/selection.h"

namespace {

constexpr int kUsage = 2;
constexpr char kProgram[] = "vexa-platform-check";
constexpr char kFooter[] =
    "NAME of --only: a rule's name with * and ?, or its number, as --list shows them.\n"
    "Exit status: 0 no rule broken, 1 a rule broken (with --strict also: a rule skipped),\n"
    "2 usage, an input that will not do, a platform that cannot be opened, or outcomes that "
    "cannot\n"
    "be written.";

// A reason may carry the platform's own words.
std::string oneLine(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return text;
}

int refuse(const std::string& complaint) {
  fprintf(stderr, "%s: %s\n", kProgram, oneLine(complaint).c_str());
  return kUsage;
}

// Outcomes that nobody can read are none.
void flushOrExit() {
  if (fflush(stdout) != 0) {
    exit(refuse(std::string("cannot write the outcomes: ") + strerror(errno)));
  }
}

void list(const std::vector<check::Rule>& rules) {
  for (std::size_t i = 0; i < rules.size(); ++i) {
    printf("%zu\t%s\t%s\t%s\n", i + 1, rules[i].text.name, nameOf(rules[i].text.area),
           rules[i].text.text);
  }
  flushOrExit();
}

// The outcomes so far, and how each is printed.
class Tally {
 public:
  void add(std::size_t number, const check::Rule& rule, const check::Outcome& outcome) {
    const bool is_broken = outcome.verdict == check::Verdict::kFail;
    const bool is_skipped = outcome.verdict == check::Verdict::kSkip;
    ++counts_[outcome.verdict];
    printf("%sok %zu - %s: %s%s%s\n", is_broken ? "not " : "", number, rule.text.name,
           rule.text.text, is_skipped ? " # SKIP " : "",
           is_skipped ? oneLine(outcome.why).c_str() : "");
    if (is_broken) {
      printf("# %s\n", oneLine(outcome.why).c_str());
    }
    flushOrExit();
  }
  void print() {
    printf("# %d kept, %d broken, %d skipped\n", count(check::Verdict::kPass),
           count(check::Verdict::kFail), count(check::Verdict::kSkip));
    flushOrExit();
  }
  int count(check::Verdict verdict) { return counts_[verdict]; }

 private:
  std::map<check::Verdict, int> counts_;
};

// The exit status. Rules of an area that the platform does not have are skipped as a whole.
int run(const std::vector<check::Rule>& rules, const check::Options& options, bool strict) {
  std::map<check::Area, std::string> not_applicable;
  std::vector<check::Rule> running;
  for (const check::Rule& rule : rules) {
    const check::Area area = rule.text.area;
    if (options.fork && not_applicable.count(area) == 0) {
      not_applicable[area] = check::whyNotApplicable(area, options);
    }
    if (not_applicable[area].empty()) {
      running.push_back(rule);
    }
  }
  printf("1..%zu\n", rules.size());
  Tally tally;
  std::size_t next = 0;
  const auto skip_until = [&](const char* name) {
    for (; next < rules.size() && rules[next].text.name != name; ++next) {
      tally.add(next + 1, rules[next],
                {check::Verdict::kSkip, not_applicable[rules[next].text.area]});
    }
  };
  check::runRules(running, options, [&](std::size_t i, const check::Outcome& outcome) {
    skip_until(running[i].text.name);
    tally.add(next + 1, rules[next], outcome);
    ++next;
  });
  skip_until(nullptr);
  tally.print();
  const bool is_kept = tally.count(check::Verdict::kFail) == 0 &&
                       (!strict || tally.count(check::Verdict::kSkip) == 0);
  return is_kept ? 0 : 1;
}

// The parser's own words for a type or a range are no help.
CLI::Validator inRange(int first, int last) { return CLI::Range(first, last).description(""); }

std::string checkSize(const std::string& text) {
  int width = 0, height = 0, end = 0;
  const bool is_size = sscanf(text.c_str(), "%dx%d%n", &width, &height, &end) == 2 &&
                       static_cast<std::size_t>(end) == text.size() && width > 0 && height > 0;
  return is_size ? "" : "not WxH: " + text;
}

void addInputs(CLI::App* app, check::Options* options) {
  const auto add = [app](const char* name, std::string* value, const char* type,
                         const char* description) {
    return app->add_option(name, *value, description)->type_name(type);
  };
  add("--platform", &options->platform, "FILE", "the platform's library, such as ./libbox.so");
  add("--media", &options->media, "URL", "clip of 5 s or more, with video and sound");
  add("--tracks", &options->tracks, "URL", "clip with two audio tracks");
  add("--size", &options->size, "WxH", "coded size of --media")
      ->check(CLI::Validator(checkSize, ""));
  add("--missing", &options->missing, "URL", "where nothing is (default: from --media)");
  add("--h264", &options->h264, "FILE", "Annex B: 640x360, 25 a second, no B frames")
      ->check(CLI::ExistingFile.description(""));
  add("--adts", &options->adts, "FILE", "AAC with ADTS headers, 1 s or more")
      ->check(CLI::ExistingFile.description(""));
  app->add_flag("--made-up-frames", options->made_up_frames,
                "push bytes that are no frames: the MSE engine does not decode");
  add("--key-system", &options->key_system, "NAME", "a key system that the platform knows");
  add("--mas-text", &options->mas_text, "KEY", "of a text in the browser's store");
  add("--mas-int", &options->mas_int, "KEY", "of an integer in the browser's store");
  add("--config-text", &options->config_text, "KEY", "of a text in the receiver's store");
  add("--config-int", &options->config_int, "KEY", "of an integer in the receiver's store");
}

struct CommandLine {
  check::Options options;
  check::Selection selection;
  bool listing = false;
  bool no_fork = false;
  bool strict = false;
};

void addChoices(CLI::App* app, CommandLine* line) {
  app->add_option("--area", line->selection.areas,
                  "url, mse, drm, config: only rules of these areas")
      ->delimiter(',')
      ->allow_extra_args(false)
      ->type_name("AREA,...")
      ->check(CLI::IsMember({"url", "mse", "drm", "config"}).description(""));
  app->add_option("--only", line->selection.only, "only these rules")
      ->delimiter(',')
      ->allow_extra_args(false)
      ->type_name("NAME,...");
  app->add_option("--deadline", line->options.deadline, "seconds that a rule may take")
      ->check(inRange(1, 3600))
      ->type_name("SECONDS");
  app->add_option("--jobs", line->options.jobs, "rules that run at a time")
      ->check(inRange(1, 64))
      ->type_name("N");
  app->add_flag("--no-fork", line->no_fork,
                "run in one process, for a debugger, up to the first failure");
  app->add_flag("--strict", line->strict, "a skipped rule counts as broken");
  app->add_flag("--list", line->listing, "print number, name, area and text of each rule");
}

// The exit status.
int checkPlatform(CommandLine line, const std::vector<check::Rule>& rules) {
  if (line.options.platform.empty()) {
    return refuse("--platform is required");
  }
  line.options.fork = !line.no_fork;
  const check::Outcome opened = check::runApart(line.options, [] {});
  if (opened.verdict != check::Verdict::kPass) {
    return refuse(opened.why);
  }
  const std::string complaint = check::complaintAboutInputs(line.options);
  return complaint.empty() ? run(rules, line.options, line.strict) : refuse(complaint);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<check::Rule> all = check::allRules();
  CommandLine line;
  CLI::App app("Checks a platform against the contract that the media library relies on.",
               kProgram);
  app.footer(kFooter);
  addInputs(&app, &line.options);
  addChoices(&app, &line);
  app.set_version_flag("--version", std::string(kProgram) + " " ADAPTOR_VERSION,
                       "Print the version");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() != 0) {
      return refuse(std::string(error.what()) + "; try '" + kProgram + " --help'");
    }
    app.exit(error);  // prints help or version
    flushOrExit();
    return 0;
  }
  std::string complaint;
  const std::vector<check::Rule> rules = check::select(all, line.selection, &complaint);
  if (!complaint.empty()) {
    return refuse(complaint);
  }
  if (line.listing) {
    list(rules);
    return 0;
  }
  return checkPlatform(line, rules);
}
