#include "apps/browser/script_console.h"

#include <gio/gunixinputstream.h>
#include <json/json.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "apps/browser/remote_keys.h"

namespace browser {
namespace {

using Clock = std::chrono::steady_clock;

const Clock::time_point kStart = Clock::now();
constexpr double kLongestSleep = 86400;  // Unit: seconds

}  // namespace

std::string quoted(const std::string& text) { return Json::valueToQuotedString(text.c_str()); }

void printLine(const std::string& members) {
  const std::chrono::duration<double> at = Clock::now() - kStart;
  std::printf("{\"at\":%.3f,%s}\n", at.count(), members.c_str());
  std::fflush(stdout);
}

ScriptConsole::ScriptConsole(Window* window, std::function<void()> quit)
    : window_(window), quit_(std::move(quit)) {}

ScriptConsole::~ScriptConsole() {
  g_cancellable_cancel(cancel_);
  g_object_unref(cancel_);
  if (lines_ != nullptr) {
    g_object_unref(lines_);
  }
}

bool ScriptConsole::start(const std::string& file) {
  GInputStream* bytes = nullptr;
  if (file == "-") {
    bytes = g_unix_input_stream_new(STDIN_FILENO, FALSE);
  } else {
    GFile* path = g_file_new_for_path(file.c_str());
    GError* error = nullptr;
    bytes = G_INPUT_STREAM(g_file_read(path, nullptr, &error));
    g_object_unref(path);
    if (bytes == nullptr) {
      g_printerr("vexa-browser: cannot read the script: %s\n", error->message);
      g_error_free(error);
      return false;
    }
  }
  lines_ = g_data_input_stream_new(bytes);
  g_data_input_stream_set_newline_type(lines_, G_DATA_STREAM_NEWLINE_TYPE_ANY);
  g_object_unref(bytes);
  readLine();
  return true;
}

void ScriptConsole::readLine() {
  g_data_input_stream_read_line_async(lines_, G_PRIORITY_DEFAULT, cancel_, onLine, this);
}

void ScriptConsole::onLine(GObject* stream, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  char* text =
      g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(stream), result, nullptr, &error);
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    g_error_free(error);
    return;  // the console has gone
  }
  auto* console = static_cast<ScriptConsole*>(self);
  if (text == nullptr) {
    g_clear_error(&error);
    console->quit_();
    return;
  }
  const std::string line(text);
  g_free(text);
  console->run(line);
}

void ScriptConsole::run(const std::string& line) {
  const size_t begin = line.find_first_not_of(" \t");
  if (begin == std::string::npos || line[begin] == '#') {
    readLine();
    return;
  }
  const size_t end = line.find_first_of(" \t", begin);
  command_ = line.substr(begin, end - begin);
  const size_t rest = end == std::string::npos ? end : line.find_first_not_of(" \t", end);
  const std::string argument = rest == std::string::npos ? "" : line.substr(rest);
  const Done done = [this](const Outcome& outcome) { finish(outcome); };
  if (command_ == "load") {
    window_->load(argument, done);
  } else if (command_ == "js") {
    window_->evaluate(argument, done);
  } else if (command_ == "key") {
    const std::optional<int> code = keyCodeOf(argument);
    code ? window_->sendKey(*code, done) : finish({{}, "no such key: " + argument});
  } else if (command_ == "shot") {
    window_->saveImage(argument, done);
  } else if (command_ == "sleep") {
    sleepFor(argument);
  } else if (command_ == "quit") {
    printLine("\"command\":\"quit\",\"value\":true");
    quit_();
  } else {
    finish({{}, "no such command"});
  }
}

void ScriptConsole::sleepFor(const std::string& seconds) {
  char* end = nullptr;
  const double limit = std::strtod(seconds.c_str(), &end);
  if (end == seconds.c_str() || !(limit >= 0) || limit > kLongestSleep) {
    finish({{}, "no number of seconds: " + seconds});
    return;
  }
  g_timeout_add(
      static_cast<guint>(std::lround(limit * 1000)),
      [](gpointer self) -> gboolean {
        static_cast<ScriptConsole*>(self)->finish({"true", {}});
        return G_SOURCE_REMOVE;
      },
      this);
}

void ScriptConsole::finish(const Outcome& outcome) {
  std::string members = "\"command\":" + quoted(command_);
  members += outcome.error.empty() ? ",\"value\":" + outcome.value
                                   : ",\"value\":null,\"error\":" + quoted(outcome.error);
  printLine(members);
  readLine();
}

}  // namespace browser
