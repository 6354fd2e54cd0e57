// vexa-platform-check: holds a platform against the contract of platform/include and prints TAP.
//
// Exit status: 0 no rule broken, 1 a rule broken, 2 usage.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>

#include "apps/platform_check/hooks.h"
#include "apps/platform_check/rules.h"

namespace {

constexpr int kUsage = 2;

std::vector<check::Rule> allRules() {
  std::vector<check::Rule> all;
  for (const auto& area :
       {check::urlCallRules(), check::urlCopyRules(), check::urlPlayRules(),
        check::urlThreadRules(), check::mseRules(), check::drmRules(), check::configRules()}) {
    all.insert(all.end(), area.begin(), area.end());
  }
  return all;
}

void list(const std::vector<check::Rule>& rules) {
  for (std::size_t i = 0; i < rules.size(); ++i) {
    printf("%zu\t%s\t%s\n", i + 1, rules[i].name, rules[i].text);
  }
}

// A reason may carry the platform's own words.
std::string oneLine(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return text;
}

// Returns whether no rule was broken.
bool run(const std::vector<check::Rule>& rules, const check::Options& options) {
  printf("1..%zu\n", rules.size());
  bool kept = true;
  check::runRules(rules, options, [&](std::size_t i, const check::Outcome& outcome) {
    const bool broken = outcome.verdict == check::Verdict::kBroken;
    const bool skipped = outcome.verdict == check::Verdict::kSkipped;
    kept = kept && !broken;
    printf("%sok %zu - %s: %s%s%s\n", broken ? "not " : "", i + 1, rules[i].name, rules[i].text,
           skipped ? " # SKIP " : "", skipped ? oneLine(outcome.why).c_str() : "");
    if (broken) {
      printf("# %s\n", oneLine(outcome.why).c_str());
    }
    fflush(stdout);
  });
  return kept;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<check::Rule> rules = allRules();
  check::Options options;
  std::vector<std::size_t> only;
  bool listing = false;

  CLI::App app("Holds a platform against the contract that the media library expects of it.");
  app.footer("Exit status: 0 no rule broken, 1 a rule broken, 2 usage.");
  app.add_option("--media", options.media, "URL of a clip of 5 s or more, with picture and sound");
  app.add_option("--missing", options.missing, "URL where nothing is (default: made of --media)");
  app.add_option("--h264", options.h264, "Annex B file: 640x360, 25 a second, no B pictures")
      ->check(CLI::ExistingFile);
  app.add_option("--key-system", options.key_system, "a key system that the platform knows");
  app.add_option("--mas-text", options.mas_text, "key of a text in the browser's store");
  app.add_option("--mas-int", options.mas_int, "key of an integer in the browser's store");
  app.add_option("--config-text", options.config_text, "key of a text in the receiver's store");
  app.add_option("--config-int", options.config_int, "key of an integer in the receiver's store");
  app.add_option("--deadline", options.deadline, "seconds that a rule may take")
      ->check(CLI::Range(1, 3600));
  app.add_option("--jobs", options.jobs, "rules that run at a time")->check(CLI::Range(1, 64));
  app.add_option("--only", only, "numbers of the rules to run, separated by commas")
      ->delimiter(',')
      ->check(CLI::Range(std::size_t{1}, rules.size()));
  app.add_flag("--list", listing, "print number, name and text of each rule");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? 0 : kUsage;
  }
  if (listing) {
    list(rules);
    return 0;
  }
  for (const std::size_t number : only) {
    options.only.push_back(number - 1);
  }
  check::offerDefaults(&options);
  return run(rules, options) ? 0 : 1;
}
