// Explores the orders of the core's threads; see --help.
#include <getopt.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
  --list         prints the names of the programs
  --replay S     runs one program in the order S and prints its steps; S is a schedule, or the
                 number of one within the same bound
  --help         this text

Exit status: 0 nothing found, 1 a fault found, 2 wrong usage.
)";

struct Options {
  int bound = 2;
  std::string only;
  int random = 0;
  uint64_t seed = 1;
  long jobs = sysconf(_SC_NPROCESSORS_ONLN);
  bool list = false;
  std::string replay;
};

// Returns an exit status, or -1 to go on.
int parse(int argc, char** argv, Options* options) {
  const option names[] = {
      {"bound", 1, nullptr, 'b'},  {"only", 1, nullptr, 'o'}, {"random", 1, nullptr, 'r'},
      {"seed", 1, nullptr, 's'},   {"jobs", 1, nullptr, 'j'}, {"list", 0, nullptr, 'l'},
      {"replay", 1, nullptr, 'p'}, {"help", 0, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
  for (int c = 0; (c = getopt_long(argc, argv, "", names, nullptr)) != -1;) {
    switch (c) {
      case 'b':
        options->bound = atoi(optarg);
        break;
      case 'o':
        options->only = optarg;
        break;
      case 'r':
        options->random = atoi(optarg);
        break;
      case 's':
        options->seed = strtoull(optarg, nullptr, 10);
        break;
      case 'j':
        options->jobs = atol(optarg);
        break;
      case 'l':
        options->list = true;
        break;
      case 'p':
        options->replay = optarg;
        break;
      case 'h':
        fputs(kHelp, stdout);
        return 0;
      default:
        fputs("explore: see --help\n", stderr);
        return 2;
    }
  }
  if (optind != argc) {
    fprintf(stderr, "explore: unexpected argument %s; see --help\n", argv[optind]);
    return 2;
  }
  return -1;
}

std::vector<explore::Group> chosenGroups(const Options& options) {
  std::vector<explore::Group> groups;
  if (options.random > 0) {
    for (auto* make :
         {&explore::randomUrlGroup, &explore::randomMseGroup, &explore::randomDrmGroup}) {
      groups.push_back(make(options.seed, options.random));
    }
  } else {
    for (auto* make : {&explore::urlGroups, &explore::mseGroups, &explore::drmGroups}) {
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
    for (explore::Program& program : group.programs) {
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

void reportFault(const explore::Program& program, const explore::Outcome& outcome) {
  printf(
      "FAULT in: %s\n  %s\n  schedule %llu: %s\n%s\n  again: explore --only '%s' --replay %s\n\n",
      program.name.c_str(), outcome.fault.c_str(), static_cast<unsigned long long>(outcome.number),
      outcome.schedule.c_str(), explore::replay(program, outcome.schedule).c_str(),
      program.name.c_str(), outcome.schedule.c_str());
  fflush(stdout);
}

void work(const explore::Group& group, const explore::Limits& limits, Sum* sum) {
  for (;;) {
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
  explore::Limits limits;
  limits.bound = options.bound;
  fflush(nullptr);
  for (long i = 0; i < options.jobs; ++i) {
    if (fork() == 0) {
      work(group, limits, sum);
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
  if (options.replay.find_first_not_of("0123456789") != std::string::npos) {
    return options.replay;
  }
  explore::Limits limits;
  limits.bound = options.bound;
  limits.last = strtoull(options.replay.c_str(), nullptr, 10);
  return limits.last == 0 ? "0" : explore::explore(program, limits).schedule;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const int status = parse(argc, argv, &options); status >= 0) {
    return status;
  }
  const std::vector<explore::Group> groups = chosenGroups(options);
  bool clean = true;
  uint64_t total = 0;
  for (const explore::Group& group : groups) {
    if (options.list || !options.replay.empty()) {
      for (const explore::Program& program : group.programs) {
        printf("%s\n", program.name.c_str());
        if (!options.replay.empty()) {
          printf("%s", explore::replay(program, scheduleFor(program, options)).c_str());
        }
      }
    } else {
      clean = exploreGroup(group, options, &total) && clean;
    }
  }
  if (!options.list && options.replay.empty()) {
    printf("%llu schedules at bound %d: %s\n", static_cast<unsigned long long>(total),
           options.bound, clean ? "nothing found" : "FAULTS FOUND");
  }
  return clean ? 0 : 1;
}
