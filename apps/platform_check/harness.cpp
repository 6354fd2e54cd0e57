#include "apps/platform_check/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <optional>

#include "apps/platform_check/platform.h"

namespace check {
namespace {

// Without processes of their own there is no pipe: verdicts are thrown or printed.
int verdict_pipe = -1;

// First letters of what a rule's process says before it ends.
constexpr char kPassMark = 'k', kFailMark = 'b', kSkipMark = 's';

// What a rule is doing, for its reason; shared by its process and the first one. Names are
// literals, which lie at the same place in both.
struct Progress {
  static constexpr unsigned kRecent = 4;
  std::atomic<const char*> call;         // of the rule's own thread
  std::atomic<const char*> inside_call;  // of a thread that runs a callback
  std::atomic<unsigned> count;           // reports so far
  struct {
    Kind kind;
    int value;
    double number;
  } recent[kRecent];
};
Progress* progress = nullptr;
thread_local bool is_rule_thread = false;

Progress* shareProgress() {
  void* const memory =
      mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  return memory == MAP_FAILED ? nullptr : new (memory) Progress();
}

// Indexed by Kind.
constexpr const char* kKindNames[] = {"state %d",          "duration of %.10g s",
                                      "size %dx%.0f",      "error %d",
                                      "rate %.10g",        "seek_done",
                                      "tracks of kind %d", "cue",
                                      "drm_init_data",     "first_frame_rendered",
                                      "buffer_state %d",   "end_of_stream",
                                      "session_created",   "session_update_request",
                                      "session_update",    "session_close",
                                      "server_response",   "key_status_changed"};

std::string nameOf(Kind kind, int value, double number) {
  char text[64];
  const char* const format = kKindNames[static_cast<std::size_t>(kind)];
  if (kind == Kind::kDuration || kind == Kind::kRate) {
    snprintf(text, sizeof(text), format, number);
  } else {
    snprintf(text, sizeof(text), format, value, number);
  }
  return text;
}

std::string describe(const Progress& at) {
  std::string text;
  if (const char* const call = at.call; call != nullptr) {
    text += std::string("; in ") + call;
  }
  if (const char* const call = at.inside_call; call != nullptr) {
    text += std::string("; a callback is in ") + call;
  }
  const unsigned count = at.count;
  text += count == 0 ? "; nothing was reported" : "; last reports: ";
  const unsigned first = count > Progress::kRecent ? count - Progress::kRecent : 0;
  for (unsigned i = first; i < count; ++i) {
    const auto& report = at.recent[i % Progress::kRecent];
    text += (i > first ? ", " : "") + nameOf(report.kind, report.value, report.number);
  }
  return text;
}

[[noreturn]] void end(char mark, const std::string& words) {
  const std::string line = mark + words.substr(0, 500);
  if (verdict_pipe < 0) {
    printf("%s: %s\n", mark == kSkipMark ? "skipped" : "failed", words.c_str());
    fflush(stdout);
    _exit(mark == kSkipMark ? 0 : 1);
  }
  // The first verdict counts; a write of this size is not torn.
  if (write(verdict_pipe, line.data(), line.size()) < 0) {
    abort();
  }
  _exit(0);
}

std::string formatted(const char* format, va_list arguments) {
  char text[400];
  vsnprintf(text, sizeof(text), format, arguments);
  return text;
}

// --- The process of a rule ---

void openOrFail(const Options& options) {
  is_rule_thread = true;
  const std::string complaint = openPlatform(options.platform);
  if (!complaint.empty()) {
    end(kFailMark, complaint);
  }
}

[[noreturn]] void runChild(const Options& options, const std::function<void()>& work, int pipe) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // an interrupted check leaves nothing running
  verdict_pipe = pipe;
  dup2(STDERR_FILENO, STDOUT_FILENO);  // the platform's words stay out of the list of outcomes
  catchFaults();
  openOrFail(options);
  work();
  if (write(pipe, &kPassMark, 1) < 0) {
    abort();
  }
  _exit(0);  // without the platform's exit handlers: threads of its own still run
}

struct Child {
  pid_t pid;
  int pipe;
  Time due;
  std::size_t index;
  Progress* progress;
  std::string said;
  bool timed_out = false;
};

Child start(const Options& options, const std::function<void()>& work, std::size_t index) {
  progress = shareProgress();
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    perror("pipe");
    exit(2);
  }
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    runChild(options, work, ends[1]);
  }
  close(ends[1]);
  if (pid < 0) {
    perror("fork");
    exit(2);
  }
  return {pid, ends[0], now() + std::chrono::seconds(options.deadline), index, progress, {}};
}

// Reads what has come; false when the process has nothing more to say.
bool readOn(Child* child) {
  char bytes[512];
  const ssize_t size = read(child->pipe, bytes, sizeof(bytes));
  child->said.append(bytes, static_cast<std::size_t>(std::max<ssize_t>(0, size)));
  return size > 0;
}

Outcome finish(const Child& child, const Options& options) {
  if (child.timed_out) {
    kill(child.pid, SIGKILL);
  }
  close(child.pipe);
  int status = 0;
  waitpid(child.pid, &status, 0);
  const std::string where = child.progress != nullptr ? describe(*child.progress) : "";
  munmap(child.progress, sizeof(Progress));
  const char mark = child.said.empty() ? '\0' : child.said[0];
  if (child.timed_out && mark == '\0') {
    return {Verdict::kFail, "no end within " + std::to_string(options.deadline) + " s" + where};
  }
  if (mark == kPassMark) {
    return {Verdict::kPass, ""};
  }
  if (mark != '\0') {
    return {mark == kSkipMark ? Verdict::kSkip : Verdict::kFail, child.said.substr(1)};
  }
  return {Verdict::kFail,
          (WIFSIGNALED(status) ? std::string("crashed: ") + strsignal(WTERMSIG(status))
                               : "ended with status " + std::to_string(WEXITSTATUS(status))) +
              where};
}

// Waits for the next process that ends, or whose time is up, and takes it out of the list.
Child awaitOne(std::vector<Child>* children) {
  while (true) {
    std::vector<pollfd> polled;
    Time due = now() + std::chrono::hours(1);
    for (const Child& child : *children) {
      polled.push_back({child.pipe, POLLIN, 0});
      due = std::min(due, child.due);
    }
    const auto left = std::chrono::duration_cast<milliseconds>(due - now()).count();
    poll(polled.data(), polled.size(), static_cast<int>(std::max<long>(0, left + 1)));
    for (std::size_t i = 0; i < polled.size(); ++i) {
      Child& child = (*children)[i];
      const bool silent = polled[i].revents == 0;
      child.timed_out = silent && now() >= child.due;
      if (child.timed_out || (!silent && !readOn(&child))) {
        Child done = std::move(child);
        children->erase(children->begin() + static_cast<std::ptrdiff_t>(i));
        return done;
      }
    }
  }
}

const char* reasonToSkip(const Rule& rule, const Options& options) {
  if (rule.needs == Needs::kMedia && options.media.empty()) {
    return "no --media";
  }
  if (options.made_up_frames) {
    return nullptr;
  }
  const bool needs_frames = rule.needs == Needs::kFrames || rule.needs == Needs::kSound;
  if (needs_frames && options.h264.empty()) {
    return "no --h264";
  }
  if (rule.needs == Needs::kSound && options.adts.empty()) {
    return "no --adts";
  }
  return nullptr;
}

// Rules one after the other in this process, for a debugger. It ends with the first that fails.
void runHere(const std::vector<Rule>& rules, const Options& options,
             const std::function<void(std::size_t, const Outcome&)>& report) {
  progress = shareProgress();
  catchFaults();
  openOrFail(options);
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const char* const need = reasonToSkip(rules[i], options);
    if (need == nullptr) {
      rules[i].run(options);
    }
    report(i, {need != nullptr ? Verdict::kSkip : Verdict::kPass, need != nullptr ? need : ""});
  }
}

}  // namespace

void fail(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  end(kFailMark, formatted(format, arguments) + (progress != nullptr ? describe(*progress) : ""));
}

void skip(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  end(kSkipMark, formatted(format, arguments));
}

void endByFault(const char* what, const char* how) {
  char line[256] = {kFailMark};
  strncat(line, what, sizeof(line) - 64);
  strncat(line, how, sizeof(line) - strlen(line) - 1);
  const int to = verdict_pipe < 0 ? STDOUT_FILENO : verdict_pipe;
  _exit(write(to, line, strlen(line)) < 0 ? 1 : 0);
}

void noteReport(const Report& report) {
  if (progress != nullptr) {
    progress->recent[progress->count % Progress::kRecent] = {report.kind, report.value,
                                                             report.number};
    ++progress->count;
  }
}

void noteCall(const char* name) {
  if (progress != nullptr) {
    (is_rule_thread ? progress->call : progress->inside_call) = name;
  }
}

Outcome runApart(const Options& options, const std::function<void()>& work) {
  std::vector<Child> children;
  children.push_back(start(options, work, 0));
  return finish(awaitOne(&children), options);
}

void runRules(const std::vector<Rule>& rules, const Options& options,
              const std::function<void(std::size_t, const Outcome&)>& report) {
  if (!options.fork) {
    return runHere(rules, options, report);
  }
  constexpr int kHangs = 2;
  std::map<Area, int> hangs;
  std::vector<std::optional<Outcome>> outcomes(rules.size());
  std::vector<Child> children;
  std::size_t reported = 0;
  for (std::size_t next = 0; reported < rules.size();) {
    if (next < rules.size() && children.size() < static_cast<std::size_t>(options.jobs)) {
      const Rule& rule = rules[next];
      if (const char* need = reasonToSkip(rule, options)) {
        outcomes[next] = {Verdict::kSkip, need};
      } else if (hangs[rule.text.area] >= kHangs) {
        outcomes[next] = {Verdict::kFail, "not run: two rules of this area had no end"};
      } else {
        children.push_back(start(
            options, [&rule, &options] { rule.run(options); }, next));
      }
      ++next;
    } else if (!children.empty()) {
      const Child child = awaitOne(&children);
      outcomes[child.index] = finish(child, options);
      hangs[rules[child.index].text.area] += child.timed_out ? 1 : 0;
    }
    for (; reported < rules.size() && outcomes[reported]; ++reported) {
      report(reported, *outcomes[reported]);
    }
  }
}

void elapse(milliseconds time) { std::this_thread::sleep_for(time); }

}  // namespace check
