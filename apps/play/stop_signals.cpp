#include "apps/play/stop_signals.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <system_error>

#include "apps/play/terminal.h"

namespace play {
namespace {

int stop_fd = -1;
volatile sig_atomic_t asked = 0;

void onStop(int signal) {
  if (asked != 0) {
    Terminal::restore();
    _exit(128 + signal);
  }
  asked = 1;
  const int saved = errno;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(stop_fd, &one, sizeof one);
  errno = saved;
}

void onDeadline(int /*signal*/) {
  Terminal::restore();
  constexpr char kText[] = "\nvexa-play: the player does not end; giving up\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kText, sizeof kText - 1);
  _exit(1);
}

void handle(int signal, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

int installStopSignals() {
  stop_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stop_fd < 0) {
    throw std::system_error(errno, std::generic_category(), "eventfd");
  }
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    handle(signal, onStop);
  }
  handle(SIGPIPE, SIG_IGN);
  return stop_fd;
}

void armDeadline(unsigned int seconds) {
  handle(SIGALRM, onDeadline);
  alarm(seconds);
}

}  // namespace play
