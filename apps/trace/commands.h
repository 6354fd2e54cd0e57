// What vexa-trace does, a function a command. Each returns the program's exit status.
#ifndef APPS_TRACE_COMMANDS_H_
#define APPS_TRACE_COMMANDS_H_

#include <optional>
#include <string>
#include <vector>

namespace trace {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFound = 1;  // a breach or a difference
inline constexpr int kExitFile = 3;   // a file that cannot be read or written

struct RecordOptions {
  std::string output = "vexa.trace";
  std::string limit;
  std::string secrets;
  bool frames = false;
  std::vector<std::string> command;
};
int record(const RecordOptions& options);

struct ShowOptions {
  std::string file;
  std::vector<std::string> kinds;  // names of sides; none: all
  std::optional<int> player;       // from 1
  double from = 0;                 // Unit: seconds.
  double to = 1e18;
};
int show(const ShowOptions& options);

int check(const std::string& file);
int exportHtml(const std::string& file, const std::string& output);
int exportPerfetto(const std::string& file, const std::string& output);
int diff(const std::string& file, const std::string& other);
int replay(const std::string& file);

}  // namespace trace

#endif  // APPS_TRACE_COMMANDS_H_
