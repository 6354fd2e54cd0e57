#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "apps/trace/commands.h"
#include "apps/trace/replay/stage.h"

namespace trace {
namespace {

// The library is at its first moment once in a process.
std::string inChild(const Account& account, Stage::Pace pace) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    throw TraceError(std::string("pipe: ") + strerror(errno));
  }
  fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    throw TraceError(std::string("fork: ") + strerror(errno));
  }
  if (child == 0) {
    // The arbiter's notes go to standard output.
    const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(nothing, STDOUT_FILENO);
    auto* const stage = new Stage(account, pace);  // threads stay in it until the process ends
    const std::string difference = stage->run();
    std::size_t at = 0;
    while (at < difference.size()) {
      const ssize_t n = write(ends[1], difference.data() + at, difference.size() - at);
      if (n <= 0) {
        break;
      }
      at += static_cast<std::size_t>(n);
    }
    _exit(kExitOk);
  }
  close(ends[1]);
  std::string difference;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(ends[0], buffer, sizeof(buffer))) > 0) {
    difference.append(buffer, static_cast<std::size_t>(n));
  }
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) {
    difference +=
        std::string("the library ended the process: ") + strsignal(WTERMSIG(status)) + "\n";
  } else if (WEXITSTATUS(status) != kExitOk) {
    difference += "the replay ended early\n";
  }
  return difference;
}

}  // namespace

int replay(const std::string& file) {
  const Trace trace = Trace::load(file);
  if (trace.begins_late) {
    throw TraceError("the beginning has been written over: it cannot be replayed");
  }
  const Account account(trace);
  const std::string difference = inChild(account, Stage::Pace::kEager);
  if (difference.empty() || inChild(account, Stage::Pace::kLazy).empty()) {
    printf("%s: %zu records, no difference\n", file.c_str(), trace.events.size());
    return kExitOk;
  }
  printf("%s: differs\n%s", file.c_str(), difference.c_str());
  return kExitFound;
}

}  // namespace trace
