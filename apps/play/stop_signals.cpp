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

constexpr int kSignalStatus = 128;

int stop_fd = -1;
volatile sig_atomic_t received = 0;  // the first signal; 0: none

void onStop(int signal) {
  if (received != 0) {
    Terminal::restore();
    _exit(kSignalStatus + signal);
  }
  received = signal;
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

int signalStatus() { return received == 0 ? 0 : kSignalStatus + received; }

void armDeadline(unsigned int seconds) {
  handle(SIGALRM, onDeadline);
  alarm(seconds);
}

void disarmDeadline() { alarm(0); }

}  // namespace play
