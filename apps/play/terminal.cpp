#include "apps/play/terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace play {
namespace {

termios original;
volatile sig_atomic_t changed = 0;

// A background job that touches the terminal's settings would be stopped. A terminal that is not
// the controlling one has no foreground to respect.
bool mayRead() {
  termios settings;
  if (tcgetattr(STDIN_FILENO, &settings) != 0) {
    return false;
  }
  const pid_t foreground = tcgetpgrp(STDIN_FILENO);
  return foreground == -1 || foreground == getpgrp();
}

}  // namespace

Terminal::Terminal(bool is_keyboard) {
  if (!is_keyboard || !mayRead() || tcgetattr(STDIN_FILENO, &original) != 0) {
    return;
  }
  termios raw = original;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // Interrupts stay; a suspended program would leave the terminal without echo.
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  changed = 1;
  active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

Terminal::~Terminal() { restore(); }

void Terminal::restore() {
  if (changed == 0) {
    return;
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &original);
  changed = 0;
}

std::vector<int> Terminal::read() {
  std::vector<int> keys;
  char bytes[64];
  const ssize_t size = ::read(STDIN_FILENO, bytes, sizeof bytes);
  // Called only when input is ready: nothing to read means that the terminal is gone.
  if (size <= 0) {
    active_ = false;
  }
  for (ssize_t i = 0; i < size; ++i) {
    const bool arrow = bytes[i] == '\033' && i + 2 < size &&
                       (bytes[i + 1] == '[' || bytes[i + 1] == 'O') && bytes[i + 2] >= 'A' &&
                       bytes[i + 2] <= 'D';
    if (arrow) {
      keys.push_back(kKeyUp + (bytes[i + 2] - 'A'));
      i += 2;
    } else {
      keys.push_back(static_cast<unsigned char>(bytes[i]));
    }
  }
  return keys;
}

}  // namespace play
