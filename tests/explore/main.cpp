// Explores the orders of the core's threads; see --help.
#include <getopt.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/explore/programs.h"

namespace {

constexpr char kHelp[] = R"(explore - runs the core in every order of its threads

usage: explore [options]
       explore --replay SCHEDULE --only PROGRAM

Runs each program, a few operations of the browser against a few reports of the engine, in all orders
that interrupt a thread at most BOUND times, and prints the number of orders. An order in which
something goes wrong is printed step by step.

  --bound N      interruptions of a thread that could go on; 2 if not given
  --only TEXT    only programs whose name contains TEXT; one whose name is TEXT stands alone
  --random N     N longer programs of each kind, made at random, in place of the tables
  --seed S       where the random programs begin; 1 if not given
  --jobs N       processes at once; the number of processors if not given
  --every N      only each N-th program of a kind
  --first        ends with the first fault
  --list         prints the names of the programs
  --replay S     runs one program in the order S and prints its steps; S is a schedule, or the
                 number of one within the same bound
  --help         this text

Exit status: 0 nothing found, 1 a fault found, 2 wrong usage, or no program has such a name.
)";

struct Options {
  uint64_t bound = 2;
  std::string only;
  uint64_t random = 0;
  uint64_t seed = 1;
  uint64_t jobs = std::thread::hardware_concurrency();
  uint64_t every = 1;
  bool first = false;
  bool list = false;
  std::string replay;
};

[[noreturn]] void refuse(const std::string& what) {
  fprintf(stderr, "explore: %s; see --help\n", what.c_str());
  exit(2);
}

uint64_t numberOf(const char* name, const char* text, uint64_t least) {
  char* end = nullptr;
  const uint64_t number = strtoull(text, &end, 10);
  if (*text < '0' || *text > '9' || *end != '\0' || number < least || number > INT32_MAX) {
    refuse(std::string("--") + name + " wants a number from " + std::to_string(least) +
           " on, not '" + text + "'");
  }
  return number;
}

Options parse(int argc, char** argv) {
  Options options;
  const struct {
    const char* name;
    uint64_t least;
    uint64_t* value;
  } numbers[] = {{"bound", 0, &options.bound},
                 {"random", 1, &options.random},
                 {"seed", 0, &options.seed},
                 {"jobs", 1, &options.jobs},
                 {"every", 1, &options.every}};
  const option names[] = {
      {"bound", 1, nullptr, 0},   {"random", 1, nullptr, 1}, {"seed", 1, nullptr, 2},
      {"jobs", 1, nullptr, 3},    {"every", 1, nullptr, 4},  {"only", 1, nullptr, 'o'},
      {"first", 0, nullptr, 'f'}, {"list", 0, nullptr, 'l'}, {"replay", 1, nullptr, 'p'},
      {"help", 0, nullptr, 'h'},  {nullptr, 0, nullptr, 0}};
  opterr = 0;
  for (int c = 0; (c = getopt_long(argc, argv, "", names, nullptr)) != -1;) {
    switch (c) {
      case 'o':
        options.only = optarg;
        break;
      case 'f':
        options.first = true;
        break;
      case 'l':
        options.list = true;
        break;
      case 'p':
        options.replay = optarg;
        break;
      case 'h':
        fputs(kHelp, stdout);
        exit(0);
      case '?':
        refuse(std::string("wrong option ") + argv[optind - 1]);
      default:
        *numbers[c].value = numberOf(numbers[c].name, optarg, numbers[c].least);
    }
  }
  if (optind != argc) {
    refuse(std::string("unexpected argument ") + argv[optind]);
  }
  return options;
}

std::vector<explore::Group> chosenGroups(const Options& options) {
  std::vector<explore::Group> groups;
  if (options.random > 0) {
    for (auto* make : {&explore::randomUrlGroup, &explore::randomDisplayGroup,
                       &explore::randomMseGroup, &explore::randomDrmGroup}) {
      groups.push_back(make(options.seed, static_cast<int>(options.random)));
    }
  } else {
    for (auto* make :
         {&explore::urlGroups, &explore::displayGroups, &explore::mseGroups, &explore::drmGroups}) {
      for (explore::Group& group : make()) {
        groups.push_back(std::move(group));
      }
    }
  }
  bool exact = false;
  for (const explore::Group& group : groups) {
    for (const explore::Program& program : group.programs) {
      exact = exact || program.name == options.only;
    }
  }
  for (explore::Group& group : groups) {
    std::vector<explore::Program> wanted;
    uint64_t at = 0;
    for (explore::Program& program : group.programs) {
      if (at++ % options.every != 0) {
        continue;
      }
      if (exact ? program.name == options.only
                : program.name.find(options.only) != std::string::npos) {
        wanted.push_back(std::move(program));
      }
    }
    group.programs = std::move(wanted);
  }
  return groups;
}

// What the processes add up.
struct Sum {
  uint64_t next;  // program to be taken
  uint64_t schedules;
  uint64_t pruned;
  uint64_t serial;
  uint64_t faults;
};

// In one piece, for several processes print.
void reportFault(const explore::Program& program, const explore::Outcome& outcome) {
  const std::string text = "FAULT in: " + program.name + "\n  " + outcome.fault + "\n  schedule " +
                           std::to_string(outcome.number) + ": " + outcome.schedule + "\n" +
                           explore::replay(program, outcome.schedule).text +
                           "\n  again: explore --only '" + program.name + "' --replay " +
                           outcome.schedule + "\n\n";
  for (std::size_t at = 0; at < text.size();) {
    const ssize_t written = write(STDOUT_FILENO, text.data() + at, text.size() - at);
    if (written <= 0) {
      return;
    }
    at += static_cast<std::size_t>(written);
  }
}

void work(const explore::Group& group, const Options& options, Sum* sum) {
  explore::Limits limits;
  limits.bound = static_cast<int>(options.bound);
  while (!options.first || sum->faults == 0) {
    const uint64_t at = __atomic_fetch_add(&sum->next, 1, __ATOMIC_SEQ_CST);
    if (at >= group.programs.size()) {
      return;
    }
    const explore::Outcome outcome = explore::explore(group.programs[at], limits);
    __atomic_fetch_add(&sum->schedules, outcome.schedules, __ATOMIC_SEQ_CST);
    __atomic_fetch_add(&sum->pruned, outcome.pruned, __ATOMIC_SEQ_CST);
    __atomic_fetch_add(&sum->serial, outcome.serial, __ATOMIC_SEQ_CST);
    if (!outcome.fault.empty()) {
      __atomic_fetch_add(&sum->faults, 1, __ATOMIC_SEQ_CST);
      reportFault(group.programs[at], outcome);
    }
  }
}

// Explores the programs of a group in several processes. Returns whether nothing was found.
bool exploreGroup(const explore::Group& group, const Options& options, uint64_t* total) {
  if (group.programs.empty()) {
    return true;
  }
  const auto start = std::chrono::steady_clock::now();
  auto* const sum = static_cast<Sum*>(
      mmap(nullptr, sizeof(Sum), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  fflush(nullptr);
  for (uint64_t i = 0; i < options.jobs; ++i) {
    if (fork() == 0) {
      work(group, options, sum);
      _exit(0);
    }
  }
  int status = 0;
  bool whole = true;
  while (wait(&status) > 0) {
    whole = whole && status == 0;
  }
  const std::chrono::duration<double> time = std::chrono::steady_clock::now() - start;
  printf("%-34s %5zu programs %9llu schedules %9llu cut short %7llu serial %6.1f s\n",
         group.name.c_str(), group.programs.size(), static_cast<unsigned long long>(sum->schedules),
         static_cast<unsigned long long>(sum->pruned), static_cast<unsigned long long>(sum->serial),
         time.count());
  *total += sum->schedules;
  const bool clean = whole && sum->faults == 0;
  munmap(sum, sizeof(Sum));
  return clean;
}

// A schedule, also where its number is given.
std::string scheduleFor(const explore::Program& program, const Options& options) {
  const std::string& text = options.replay;
  if (text.find_first_not_of("0123456789:,s") != std::string::npos || text.empty() ||
      (text.find(':') == std::string::npos && text != "s" &&
       text.find_first_not_of("0123456789") != std::string::npos)) {
    refuse("'" + text + "' is no schedule");
  }
  if (text.find_first_not_of("0123456789") != std::string::npos) {
    return text;
  }
  explore::Limits limits;
  limits.bound = static_cast<int>(options.bound);
  limits.last = numberOf("replay", text.c_str(), 0);
  if (limits.last == 0) {
    return "0";
  }
  const explore::Outcome outcome = explore::explore(program, limits);
  if (outcome.number != limits.last) {
    refuse("the program has " + std::to_string(outcome.number) + " schedules");
  }
  return outcome.schedule;
}

// Prints the steps of a program's order. Returns the exit status.
int replayOne(const std::vector<explore::Group>& groups, const Options& options) {
  const explore::Program* chosen = nullptr;
  for (const explore::Group& group : groups) {
    for (const explore::Program& program : group.programs) {
      if (chosen != nullptr) {
        refuse("--replay wants one program, and several have '" + options.only + "' in their name");
      }
      chosen = &program;
    }
  }
  if (chosen == nullptr) {
    return 2;
  }
  const explore::Replay replay = explore::replay(*chosen, scheduleFor(*chosen, options));
  printf("%s\n%s", chosen->name.c_str(), replay.text.c_str());
  return replay.fault ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  const std::vector<explore::Group> groups = chosenGroups(options);
  if (std::all_of(groups.begin(), groups.end(),
                  [](const explore::Group& group) { return group.programs.empty(); })) {
    refuse("no program has '" + options.only + "' in its name");
  }
  if (!options.replay.empty()) {
    return replayOne(groups, options);
  }
  bool clean = true;
  uint64_t total = 0;
  for (const explore::Group& group : groups) {
    for (const explore::Program& program : group.programs) {
      if (options.list) {
        printf("%s\n", program.name.c_str());
      }
    }
    clean = options.list || (exploreGroup(group, options, &total) && clean);
  }
  if (!options.list) {
    printf("%llu schedules at bound %d: %s\n", static_cast<unsigned long long>(total),
           static_cast<int>(options.bound), clean ? "nothing found" : "FAULTS FOUND");
  }
  return clean ? 0 : 1;
}
