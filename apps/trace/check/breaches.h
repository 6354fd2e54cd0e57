// What a recording shows that the contract forbids.
#ifndef APPS_TRACE_CHECK_BREACHES_H_
#define APPS_TRACE_CHECK_BREACHES_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "apps/trace/account.h"

namespace trace {

// A rule of vexa-platform-check by its name there, or a duty of the browser's ("browser-...").
struct Breach {
  const char* rule;
  std::size_t event;
  std::string why;
};

// All breaches, in the order of their records.
std::vector<Breach> findBreaches(const Account& account);

// One player or DRM system of the engine's, from its creation to its end.
struct EngineLife {
  enum class Kind { kUrl, kMse, kDrm };

  Kind kind = Kind::kUrl;
  uint64_t handle = 0;
  uint64_t context = 0;                     // that its callbacks carry
  std::size_t created = 0;                  // the record that ended its creation
  std::size_t destroyed = Event::kNoEvent;  // the record that ended its destruction
  std::vector<std::size_t> calls;           // where they begin
  std::vector<std::size_t> callbacks;       // where they begin
};

// Which engine a function or a callback of the contract belongs to.
EngineLife::Kind engineOf(const Point& row);

// The recording as the rules look at it.
class Evidence {
 public:
  explicit Evidence(const Account& account);

  const Account& account() const { return account_; }
  const Trace& trace() const { return account_.trace(); }
  const Event& event(std::size_t at) const { return trace().events[at]; }
  const std::vector<EngineLife>& lives() const { return lives_; }
  std::string_view name(std::size_t at) const { return event(at).row().name; }
  std::string_view operation(std::size_t at) const { return operationOf(event(at).row()); }
  double seconds(std::size_t at) const { return static_cast<double>(event(at).time) / 1e9; }

  // How long a call took; 0 for one that did not end.
  double duration(std::size_t at) const;

  // The last moment of the recording.
  double end() const { return trace().events.empty() ? 0 : seconds(trace().events.size() - 1); }

  // The beginnings and ends of a life's calls, and its callbacks, in their order, up to its end.
  std::vector<std::size_t> recordsOf(const EngineLife& life) const;

  // Whose handle it is at that record: engines number their handles each for itself, and a handle
  // may come again once its engine has ended. Null: of nobody that the recording has.
  const EngineLife* lifeOf(EngineLife::Kind kind, uint64_t handle, std::size_t at) const;

  // Whether an event happened inside of a call or callback of that side.
  bool isInside(std::size_t at, Side side) const;

  void report(const char* rule, std::size_t at, std::string why) {
    breaches_.push_back({rule, at, std::move(why)});
  }
  std::vector<Breach>& breaches() { return breaches_; }

 private:
  void collect(std::size_t at);
  EngineLife* byContext(EngineLife::Kind kind, uint64_t context);

  const Account& account_;
  std::vector<EngineLife> lives_;
  std::vector<Breach> breaches_;
};

// The rules, by what they look at.
void checkCalls(Evidence& evidence);       // results, what is written, how long a call takes
void checkThreads(Evidence& evidence);     // who calls back, when, and how many at a time
void checkUrlPlayers(Evidence& evidence);  // what is reported, and when
void checkUrlStates(Evidence& evidence);   // which calls are taken in which state
void checkMsePlayers(Evidence& evidence);
void checkDrm(Evidence& evidence);
void checkBrowser(Evidence& evidence);

}  // namespace trace

#endif  // APPS_TRACE_CHECK_BREACHES_H_
