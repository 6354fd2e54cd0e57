// Commands, one a line, and a line of JSON for each.
#ifndef APPS_BROWSER_SCRIPT_CONSOLE_H_
#define APPS_BROWSER_SCRIPT_CONSOLE_H_

#include <gio/gio.h>

#include <functional>
#include <string>

#include "apps/browser/window.h"

namespace browser {

// Runs one command after the other: the next line is read when the present command has ended.
// Thread: the main thread.
class ScriptConsole {
 public:
  // `window` is borrowed. `quit` is called once, at the end of the commands.
  ScriptConsole(Window* window, std::function<void()> quit);
  ~ScriptConsole();
  ScriptConsole(const ScriptConsole&) = delete;
  ScriptConsole& operator=(const ScriptConsole&) = delete;

  // Takes the commands of a file, or of standard input for "-". False when it cannot be read, with
  // a sentence on standard error.
  bool start(const std::string& file);

 private:
  static void onLine(GObject* stream, GAsyncResult* result, gpointer self);
  void readLine();
  void run(const std::string& line);
  void sleepFor(const std::string& seconds);
  void finish(const Outcome& outcome);

  Window* const window_;
  const std::function<void()> quit_;
  GDataInputStream* lines_ = nullptr;
  GCancellable* const cancel_ = g_cancellable_new();
  std::string command_;  // the first word of the present line
};

// Prints a line of JSON: the seconds since the program's start, and `members`.
void printLine(const std::string& members);

// `text` as a JSON string, quoted.
std::string quoted(const std::string& text);

}  // namespace browser

#endif  // APPS_BROWSER_SCRIPT_CONSOLE_H_
