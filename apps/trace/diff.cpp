#include <algorithm>
#include <cmath>
#include <cstdio>

#include "apps/trace/account.h"
#include "apps/trace/commands.h"

namespace trace {
namespace {

// A record as far as two boxes can be compared by it.
struct Line {
  std::size_t event;
  double seconds;  // since the player was made
  std::string text;
};

// Whether a record comes of the browser's calls or of the engine's reports: how the two mix is
// chance.
bool isReport(const Trace& trace, std::size_t at) {
  while (trace.events[at].parent != Event::kNoEvent) {
    at = trace.events[at].parent;
  }
  return trace.events[at].side() == Side::kCallback || trace.events[at].side() == Side::kListener;
}

// What happened around one player, without lines of logs and questions of the position: how many
// there are is chance, too.
std::vector<Line> linesOf(const Account& account, int player, bool reports) {
  std::vector<Line> lines;
  const Trace& trace = account.trace();
  for (std::size_t i = 0; i < trace.events.size(); ++i) {
    const Event& event = trace.events[i];
    const std::string_view operation = operationOf(event.row());
    if (account.playerOf(i) != player || event.phase != Phase::kEnter ||
        isReport(trace, i) != reports || operation == "getCurrentPosition" ||
        operation == "get_position") {
      continue;
    }
    lines.push_back({i, static_cast<double>(event.time) / 1e9,
                     std::string(sideName(event.side())) + " " + account.call(i) +
                         (event.partner != Event::kNoEvent ? account.result(event.partner) : "")});
  }
  const double begin = lines.empty() ? 0 : lines.front().seconds;
  for (Line& line : lines) {
    line.seconds -= begin;
  }
  return lines;
}

void print(const char* mark, const Line& line) {
  printf("%s %10.6f %s\n", mark, line.seconds, line.text.c_str());
}

// The longest waits that differ, among what both have.
void printTimes(const std::vector<Line>& a, const std::vector<Line>& b, std::size_t common) {
  constexpr std::size_t kMost = 5;
  constexpr double kWorthALine = 0.05;  // Unit: seconds.
  std::vector<std::pair<double, std::size_t>> gaps;
  for (std::size_t i = 1; i < common; ++i) {
    const double first = a[i].seconds - a[i - 1].seconds;
    const double second = b[i].seconds - b[i - 1].seconds;
    if (std::abs(first - second) > kWorthALine) {
      gaps.emplace_back(std::abs(first - second), i);
    }
  }
  std::sort(gaps.rbegin(), gaps.rend());
  for (std::size_t i = 0; i < std::min(kMost, gaps.size()); ++i) {
    const std::size_t at = gaps[i].second;
    printf("  %.3f s against %.3f s before %s\n", a[at].seconds - a[at - 1].seconds,
           b[at].seconds - b[at - 1].seconds, a[at].text.c_str());
  }
}

bool compare(const Account& a, const Account& b, int player, bool reports) {
  constexpr std::size_t kBefore = 4;
  const std::vector<Line> first = linesOf(a, player, reports);
  const std::vector<Line> second = linesOf(b, player, reports);
  std::size_t common = 0;
  while (common < first.size() && common < second.size() &&
         first[common].text == second[common].text) {
    ++common;
  }
  const bool same = common == first.size() && common == second.size();
  const std::string name = player == Account::kNoPlayer
                               ? "without a player"
                               : a.players()[static_cast<std::size_t>(player)].name;
  printf("%s, %s: %zu and %zu records, %zu in the same order\n", name.c_str(),
         reports ? "reports" : "calls", first.size(), second.size(), common);
  if (!same) {
    for (std::size_t i = common > kBefore ? common - kBefore : 0; i < common; ++i) {
      print("   ", first[i]);
    }
    if (common < first.size()) {
      print("  <", first[common]);
    }
    if (common < second.size()) {
      print("  >", second[common]);
    }
  }
  printTimes(first, second, common);
  return same;
}

}  // namespace

int diff(const std::string& file, const std::string& other) {
  const Trace first = Trace::load(file);
  const Trace second = Trace::load(other);
  const Account a(first);
  const Account b(second);
  bool same = a.players().size() == b.players().size();
  if (!same) {
    printf("%zu and %zu players\n", a.players().size(), b.players().size());
  }
  const int players = static_cast<int>(std::min(a.players().size(), b.players().size()));
  for (int player = Account::kNoPlayer; player < players; ++player) {
    for (const bool reports : {false, true}) {
      same = compare(a, b, player, reports) && same;
    }
  }
  return same ? kExitOk : kExitFound;
}

}  // namespace trace
