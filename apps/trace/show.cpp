#include <algorithm>
#include <cstdio>

#include "apps/trace/account.h"
#include "apps/trace/commands.h"

namespace trace {
namespace {

// An arrow from who calls to who is called, as seen from the library.
constexpr const char* kArrows[] = {"->", "<-", "=>", "<=", "--"};

class Printer {
 public:
  Printer(const Account& account, const ShowOptions& options)
      : account_(account), options_(options) {}

  void print(std::size_t at) const {
    const Event& event = account_.trace().events[at];
    if (!isWanted(at)) {
      return;
    }
    if (event.phase != Phase::kLeave) {
      begin(at);
    }
    if (event.phase == Phase::kSingle) {
      printf("%s\n", account_.call(at).c_str());
    } else if (event.phase == Phase::kEnter) {
      const bool ended = event.partner == at + 1;
      printf("%s%s%s\n", account_.call(at).c_str(), ended ? account_.result(at + 1).c_str() : "",
             event.partner == Event::kNoEvent ? " ... does not end" : duration(at).c_str());
    } else if (event.partner != at - 1) {
      begin(at);
      printf("%s ends%s\n", std::string(operationOf(event.row())).c_str(),
             account_.result(at).c_str());
    }
  }

 private:
  bool isWanted(std::size_t at) const {
    const Event& event = account_.trace().events[at];
    const double seconds = static_cast<double>(event.time) / 1e9;
    const auto& kinds = options_.kinds;
    return seconds >= options_.from && seconds <= options_.to &&
           (kinds.empty() ||
            std::find(kinds.begin(), kinds.end(), sideName(event.side())) != kinds.end()) &&
           (!options_.player || account_.playerOf(at) == *options_.player - 1);
  }

  void begin(std::size_t at) const {
    const Event& event = account_.trace().events[at];
    printf("%13s %7u %-8s %s %*s", account_.time(at).c_str(),
           account_.trace().threads[event.thread].id, sideName(event.side()),
           kArrows[static_cast<std::size_t>(event.side())], 2 * account_.depth(at), "");
  }

  std::string duration(std::size_t at) const {
    const std::vector<Event>& events = account_.trace().events;
    const uint64_t time = events[events[at].partner].time - events[at].time;
    char text[40];
    snprintf(text, sizeof(text), "  [%llu us]", static_cast<unsigned long long>(time / 1000));
    return text;
  }

  const Account& account_;
  const ShowOptions& options_;
};

}  // namespace

int show(const ShowOptions& options) {
  const Trace trace = Trace::load(options.file);
  const Account account(trace);
  printf("# %s, process %u, %u-bit, %zu records, %zu players%s\n", trace.program.c_str(),
         trace.process, trace.pointer_bits, trace.events.size(), account.players().size(),
         trace.begins_late ? "; the beginning has been written over" : "");
  const Printer printer(account, options);
  for (std::size_t i = 0; i < trace.events.size(); ++i) {
    printer.print(i);
  }
  return kExitOk;
}

}  // namespace trace
