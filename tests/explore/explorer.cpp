#include "tests/explore/explorer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "tests/explore/choosers.h"
#include "tests/explore/symbols.h"

namespace explore {
namespace {

constexpr int kExitFound = 3;

// What the child leaves to its parent, even when it crashes.
struct Shared {
  Record record;
  uint64_t serial;
  uint64_t outcomes;
  bool complete;
  bool serial_run;
  char fault[8192];
};

Shared* shared = nullptr;

void note(Shared& to, const std::string& fault) {
  snprintf(to.fault, sizeof(to.fault), "%s", fault.c_str());
}

std::string scheduleOf(const Shared& from) {
  std::string text = from.serial_run ? "s" : "";
  for (std::size_t i = 0; i < from.record.deviations; ++i) {
    text += (text.empty() || text == "s" ? "" : ",") +
            std::to_string(from.record.deviation[i].step) + ":" +
            std::to_string(from.record.deviation[i].fiber);
  }
  return text.empty() ? "0" : text;
}

std::vector<Deviation> deviationsOf(const std::string& schedule) {
  std::vector<Deviation> deviations;
  const char* at = schedule.c_str();
  at += *at == 's' ? 1 : 0;
  unsigned int step = 0;
  int fiber = 0;
  for (int length = 0; sscanf(at, "%u:%d%n", &step, &fiber, &length) == 2;
       at += length + (at[length] == ',' ? 1 : 0)) {
    deviations.push_back({step, fiber});
  }
  return deviations;
}

// Runs the body and hands over what it observed.
std::string runOnce(const Program& program, Chooser& chooser, const Scheduler::Mode& mode) {
  std::string observed;
  Scheduler::instance().run([&] { observed = program.body(); }, &chooser, mode);
  return observed;
}

// What happens once in a process comes first: the preparation, and one run of the body.
void prepare(const Program& program) {
  Given usual({});
  Scheduler::Mode mode;
  if (program.prepare) {
    mode.keeps_threads = true;
    Scheduler::instance().run(program.prepare, &usual, mode);
    mode.keeps_threads = false;
  }
  runOnce(program, usual, mode);
}

// Counts a run. Returns whether it is the one that is wanted last.
bool beginRun(const Limits& limits) {
  ++shared->record.schedules;
  return ++shared->record.runs == limits.last;
}

// What the operations give when nobody is interrupted inside one. None: the last run that is wanted
// was one of these.
std::set<std::string> serialOutcomes(const Program& program, const Limits& limits) {
  std::set<std::string> outcomes;
  DepthFirst chooser(kUnbounded, true, &shared->record);
  Scheduler::Mode mode;
  mode.serial = true;
  shared->serial_run = true;
  do {
    chooser.begin();
    const bool is_last = beginRun(limits);
    outcomes.insert(runOnce(program, chooser, mode));
    if (is_last) {
      return {};
    }
  } while (chooser.next());
  shared->serial = shared->record.schedules;
  shared->serial_run = false;
  shared->record.schedules = 0;
  shared->record.pruned = 0;
  return outcomes;
}

void checkOutcome(const std::string& outcome, const std::set<std::string>& serial) {
  if (serial.count(outcome) != 0) {
    return;
  }
  std::string text =
      "this order ends with\n" + outcome + "and the orders of whole operations with\n";
  for (const std::string& other : serial) {
    text += other + "or\n";
  }
  text.resize(text.size() - 3);
  found("not one of the serial outcomes", text);
}

void exploreInChild(const Program& program, const Limits& limits) {
  prepare(program);
  std::set<std::string> serial;
  if (program.linearisable) {
    serial = serialOutcomes(program, limits);
    if (serial.empty()) {
      return;
    }
  }
  std::set<std::string> outcomes;
  // Returns whether to go on.
  const auto run_with = [&](Chooser& chooser) {
    const bool is_last = beginRun(limits);
    const std::string outcome = runOnce(program, chooser, {});
    outcomes.insert(outcome);
    if (program.linearisable) {
      checkOutcome(outcome, serial);
    }
    return !is_last;
  };
  if (limits.random_schedules > 0) {
    AtRandom chooser(limits.seed, &shared->record);
    while (shared->record.schedules < limits.random_schedules) {
      chooser.begin();
      if (!run_with(chooser)) {
        break;
      }
    }
  } else {
    DepthFirst chooser(limits.bound, limits.prunes, &shared->record);
    shared->complete = true;
    do {
      if (shared->record.schedules >= limits.most_schedules) {
        shared->complete = false;
        break;
      }
      chooser.begin();
    } while (run_with(chooser) && chooser.next());
  }
  shared->outcomes = outcomes.size();
}

Shared* sharedMemory() {
  void* const memory =
      mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    perror("mmap");
    exit(2);
  }
  return static_cast<Shared*>(memory);
}

// Runs `body` in a child whose standard error, and output if it `prints`, become `output`; returns
// its status.
int inChild(const std::function<void()>& body, bool prints, std::string* output) {
  int ends[2];
  if (pipe(ends) != 0) {
    perror("pipe");
    exit(2);
  }
  fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    perror("fork");
    exit(2);
  }
  if (child == 0) {
    close(ends[0]);
    dup2(prints ? ends[1] : open("/dev/null", O_WRONLY), STDOUT_FILENO);
    dup2(ends[1], STDERR_FILENO);
    body();
    fflush(nullptr);
    _exit(0);
  }
  close(ends[1]);
  char buffer[4096];
  for (ssize_t got = 0; (got = read(ends[0], buffer, sizeof(buffer))) > 0;) {
    output->append(buffer, static_cast<std::size_t>(got));
    if (output->size() > (1U << 20)) {
      output->erase(0, output->size() / 2);
    }
  }
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

std::string crashOf(int status, const std::string& output) {
  std::string text = WIFSIGNALED(status)
                         ? std::string("the process ended by ") + strsignal(WTERMSIG(status))
                         : "the process ended with " + std::to_string(WEXITSTATUS(status));
  return "crash: " + text + "\n" + output;
}

// Writes what happens as it happens: the last line stands before a crash.
class Printer : public Tracer {
 public:
  void operation(uint32_t step, const std::string& fiber, Kind kind, uint64_t object) override {
    static constexpr const char* kVerbs[] = {
        "reads",     "writes",   "updates", "locks", "unlocks",
        "waits for", "notifies", "starts",  "joins", "is in the engine with",
        "marks"};
    if (kind != Kind::kEngine) {
      const std::string place = callerPlace();
      print(step, fiber,
            std::string(kVerbs[static_cast<int>(kind)]) + " " + label(object) +
                (place.empty() ? "" : "  " + place));
    }
  }
  void text(const std::string& line) override { print(Scheduler::instance().step(), "", line); }

 private:
  static void print(uint32_t step, const std::string& fiber, const std::string& what) {
    printf("%6u  %s%s%s\n", step, fiber.c_str(), fiber.empty() ? "" : " ", what.c_str());
    fflush(stdout);
  }
  // Names are numbers; a reader has an easier time with letters in the order of their appearance.
  std::string label(uint64_t object) {
    const auto [entry, fresh] = labels_.try_emplace(object, labels_.size());
    return "o" + std::to_string(entry->second);
  }
  std::unordered_map<uint64_t, std::size_t> labels_;
};

// Without the questions whether a line of the log is wanted.
std::string withoutNoise(const std::string& text) {
  std::string result;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
    const std::string line = text.substr(at, end - at);
    if (line.find("log/media_log_macros.h") == std::string::npos) {
      result += line;
    }
    at = end;
  }
  return result;
}

}  // namespace

void found(const std::string& kind, const std::string& detail) {
  const std::string text = kind + ": " + detail;
  if (shared == nullptr) {
    fprintf(stderr, "%s\n", text.c_str());
    abort();
  }
  note(*shared, text);
  _exit(kExitFound);
}

Outcome explore(const Program& program, const Limits& limits) {
  Shared* const memory = sharedMemory();
  std::string output;
  const int status = inChild(
      [&] {
        shared = memory;
        exploreInChild(program, limits);
      },
      false, &output);
  Outcome outcome;
  outcome.schedules = memory->record.schedules;
  outcome.pruned = memory->record.pruned;
  outcome.serial = memory->serial;
  outcome.outcomes = memory->outcomes;
  outcome.complete = memory->complete;
  outcome.schedule = scheduleOf(*memory);
  outcome.number = memory->record.runs;
  if (status != 0) {
    const bool known = WIFEXITED(status) && WEXITSTATUS(status) == kExitFound;
    outcome.fault = known ? withPlaces(memory->fault) : crashOf(status, output);
  }
  munmap(memory, sizeof(Shared));
  return outcome;
}

Replay replay(const Program& program, const std::string& schedule) {
  Shared* const memory = sharedMemory();
  std::string output;
  const int status = inChild(
      [&] {
        shared = memory;
        prepare(program);
        Printer printer;
        Given chooser(deviationsOf(schedule));
        Scheduler::Mode mode;
        mode.serial = schedule[0] == 's';
        mode.tracer = &printer;
        const std::string outcome = runOnce(program, chooser, mode);
        printf("%s", outcome.c_str());
        if (!chooser.isDone()) {
          found("not this program's", "the schedule goes on after the last step");
        }
      },
      true, &output);
  if (status != 0) {
    const bool known = WIFEXITED(status) && WEXITSTATUS(status) == kExitFound;
    output += known ? std::string(memory->fault) + "\n" : crashOf(status, "");
  }
  munmap(memory, sizeof(Shared));
  return {withoutNoise(withPlaces(output)), status != 0};
}

}  // namespace explore
