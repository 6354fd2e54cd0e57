// Keys of a terminal, one at a time and without echo.
#ifndef APPS_PLAY_TERMINAL_H_
#define APPS_PLAY_TERMINAL_H_

#include <termios.h>

#include <vector>

namespace play {

enum Key : int { kKeyUp = 256, kKeyDown, kKeyRight, kKeyLeft };  // others: their character

// While it lives, standard input delivers keys, if it is a terminal that this program may read.
// There is one at a time.
class Terminal {
 public:
  // `is_keyboard`: standard input is not used for anything else.
  explicit Terminal(bool is_keyboard);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool active() const { return active_; }

  // What has been typed since the last call, without waiting. Turns inactive at the end of input.
  std::vector<int> read();

  // Gives the terminal back as it was. Async-signal-safe, and harmless when repeated.
  static void restore();

 private:
  bool active_ = false;
};

}  // namespace play

#endif  // APPS_PLAY_TERMINAL_H_
