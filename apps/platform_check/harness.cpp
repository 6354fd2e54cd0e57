#include "apps/platform_check/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apps/platform_check/hooks.h"

namespace check {
namespace {

int verdict_pipe = -1;

// First letters of what a rule's process says before it ends.
constexpr char kKeptMark = 'k', kBrokenMark = 'b', kSkippedMark = 's';

[[noreturn]] void end(char mark, const char* format, va_list arguments) {
  char line[512] = {mark};
  vsnprintf(line + 1, sizeof(line) - 1, format, arguments);
  // The first verdict counts; a write of this size is not torn.
  if (write(verdict_pipe, line, strlen(line)) < 0) {
    abort();
  }
  _exit(0);
}

// --- Lent memory ---

struct Region {
  const unsigned char* map;
  const unsigned char* edge;  // the inaccessible page
  std::size_t page;
  const char* what;
};
// Read by a signal handler: an array that does not move, filled before its count grows.
std::array<Region, 4096> regions;
std::atomic<std::size_t> region_count{0};

void onFault(int signal, siginfo_t* info, void*) {
  const auto* at = static_cast<const unsigned char*>(info->si_addr);
  for (std::size_t i = 0; i < region_count; ++i) {
    const Region& r = regions[i];
    if (at >= r.map && at < r.edge + r.page) {
      const char* how = at >= r.edge ? " was overrun" : " was used after the call had returned";
      char line[256] = {kBrokenMark};
      strncat(line, r.what, sizeof(line) - 64);
      strcat(line, how);
      _exit(write(verdict_pipe, line, strlen(line)) < 0 ? 1 : 0);
    }
  }
  ::signal(signal, SIG_DFL);  // the fault happens again and is fatal
}

// --- The process of a rule ---

[[noreturn]] void runChild(const Rule& rule, const Options& options, int pipe) {
  verdict_pipe = pipe;
  dup2(STDERR_FILENO, STDOUT_FILENO);  // the platform's words stay out of the list of outcomes
  struct sigaction action = {};
  action.sa_sigaction = onFault;
  action.sa_flags = SA_SIGINFO;
  sigaction(SIGSEGV, &action, nullptr);
  sigaction(SIGBUS, &action, nullptr);
  startPlatform();
  rule.run(options);
  if (write(pipe, &kKeptMark, 1) < 0) {
    abort();
  }
  _exit(0);  // without the platform's exit handlers: threads of its own still run
}

struct Child {
  pid_t pid;
  int pipe;
  Time due;
  std::size_t index;
  std::string said;
};

Child start(const Rule& rule, const Options& options, std::size_t index) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    perror("pipe");
    exit(2);
  }
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    runChild(rule, options, ends[1]);
  }
  close(ends[1]);
  if (pid < 0) {
    perror("fork");
    exit(2);
  }
  return {pid, ends[0], now() + std::chrono::seconds(options.deadline), index, {}};
}

// Reads what has come; false when the process has nothing more to say.
bool readOn(Child* child) {
  char bytes[512];
  const ssize_t size = read(child->pipe, bytes, sizeof(bytes));
  child->said.append(bytes, static_cast<std::size_t>(std::max<ssize_t>(0, size)));
  return size > 0;
}

Outcome finish(const Child& child, bool timed_out, const Options& options) {
  if (timed_out) {
    kill(child.pid, SIGKILL);
  }
  close(child.pipe);
  int status = 0;
  waitpid(child.pid, &status, 0);
  const char mark = child.said.empty() ? '\0' : child.said[0];
  if (timed_out && mark == '\0') {
    return {Verdict::kBroken, "no end within " + std::to_string(options.deadline) + " s"};
  }
  if (mark == kKeptMark) {
    return {Verdict::kKept, ""};
  }
  if (mark != '\0') {
    return {mark == kSkippedMark ? Verdict::kSkipped : Verdict::kBroken, child.said.substr(1)};
  }
  return {Verdict::kBroken, WIFSIGNALED(status)
                                ? std::string("crashed: ") + strsignal(WTERMSIG(status))
                                : "ended with status " + std::to_string(WEXITSTATUS(status))};
}

// Waits for the next process that ends, or whose time is up.
std::pair<std::size_t, Outcome> awaitOne(std::vector<Child>* children, const Options& options) {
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
      const bool timed_out = silent && now() >= child.due;
      if (timed_out || (!silent && !readOn(&child))) {
        const std::pair<std::size_t, Outcome> done{child.index, finish(child, timed_out, options)};
        children->erase(children->begin() + static_cast<std::ptrdiff_t>(i));
        return done;
      }
    }
  }
}

const char* reasonToSkip(const Rule& rule, std::size_t place, const Options& options) {
  const auto& only = options.only;
  if (!only.empty() && std::find(only.begin(), only.end(), place) == only.end()) {
    return "not chosen";
  }
  if (rule.needs == Needs::kMedia && options.media.empty()) {
    return "no --media";
  }
  if (rule.needs == Needs::kFrames && options.h264.empty() && !options.frames_of_any_kind) {
    return "no --h264";
  }
  return nullptr;
}

}  // namespace

void breach(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  end(kBrokenMark, format, arguments);
}

void skip(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  end(kSkippedMark, format, arguments);
}

void runRules(const std::vector<Rule>& rules, const Options& options,
              const std::function<void(std::size_t, const Outcome&)>& tell) {
  std::vector<Outcome> outcomes(rules.size());
  std::vector<bool> known(rules.size());
  std::vector<Child> children;
  std::size_t told = 0;
  for (std::size_t next = 0; told < rules.size();) {
    if (next < rules.size() && children.size() < static_cast<std::size_t>(options.jobs)) {
      if (const char* need = reasonToSkip(rules[next], next, options)) {
        outcomes[next] = {Verdict::kSkipped, need};
        known[next] = true;
      } else {
        children.push_back(start(rules[next], options, next));
      }
      ++next;
    } else if (!children.empty()) {
      auto [index, outcome] = awaitOne(&children, options);
      outcomes[index] = std::move(outcome);
      known[index] = true;
    }
    for (; told < rules.size() && known[told]; ++told) {
      tell(told, outcomes[told]);
    }
  }
}

Lent::Lent(const char* what, const void* bytes, std::size_t size)
    : size_(size), region_(region_count) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t room = (size + page - 1) / page * page;
  void* map =
      mmap(nullptr, room + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED || region_ == regions.size()) {
    skip("no memory for %s", what);
  }
  auto* const edge = static_cast<unsigned char*>(map) + room;
  mprotect(edge, page, PROT_NONE);
  start_ = edge - size;
  if (bytes != nullptr) {
    memcpy(start_, bytes, size);
  }
  Region& region = regions[region_];
  region.map = static_cast<unsigned char*>(map);
  region.edge = edge;
  region.page = page;
  region.what = what;
  ++region_count;
}

void Lent::takeBack() {
  const Region& region = regions[region_];
  mprotect(const_cast<unsigned char*>(region.map),
           static_cast<std::size_t>(region.edge - region.map), PROT_NONE);
}

void Reports::add(Kind kind, int value, double number) {
  if (++inside_ > 1) {
    overlapped_ = true;
  }
  const Report report{kind, value, number, std::this_thread::get_id(), now()};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    reports_.push_back(report);
  }
  changed_.notify_all();
  if (during) {
    during(report);
  }
  --inside_;
}

std::size_t Reports::find(Kind kind, int value, std::size_t count) const {
  std::size_t i = 0;
  for (; i < reports_.size(); ++i) {
    const bool wanted =
        reports_[i].kind == kind && (value == kAnyValue || reports_[i].value == value);
    if (wanted && --count == 0) {
      break;
    }
  }
  return i;
}

std::size_t Reports::await(const char* what, Kind kind, int value, std::size_t count,
                           milliseconds deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  std::size_t found = 0;
  const bool came = changed_.wait_for(lock, deadline, [&] {
    found = find(kind, value, count);
    return found < reports_.size();
  });
  if (!came) {
    breach("%s did not come", what);
  }
  return found;
}

void Reports::staysAway(const char* what, Kind kind, int value, std::size_t allowed,
                        milliseconds time) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (changed_.wait_for(lock, time,
                        [&] { return find(kind, value, allowed + 1) < reports_.size(); })) {
    breach("%s came%s", what, allowed > 0 ? " once too often" : "");
  }
}

std::vector<Report> Reports::all() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reports_;
}

std::size_t Reports::count(Kind kind, int value) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(reports_.begin(), reports_.end(), [&](const Report& report) {
        return report.kind == kind && (value == kAnyValue || report.value == value);
      }));
}

void expectNoneOnThisThread(const Reports& reports) {
  for (const Report& report : reports.all()) {
    expect(report.thread != std::this_thread::get_id(), "a callback came from inside a call");
  }
}

void expectOneThread(const Reports& reports) {
  std::thread::id one;
  for (const Report& report : reports.all()) {
    // What comes on the caller's thread breaks another rule.
    if (report.thread == std::this_thread::get_id()) {
      continue;
    }
    expect(one == std::thread::id() || one == report.thread, "callbacks came from two threads");
    one = report.thread;
  }
  expect(one != std::thread::id(), "no callback came");
}

void pass(milliseconds time) { std::this_thread::sleep_for(time); }

}  // namespace check
