#include "platform/sim/sim_core.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <thread>
#include <utility>

#include "platform/sim/sim_drm.h"
#include "platform/sim/sim_mse.h"
#include "platform/sim/sim_url_player.h"

namespace sim {
namespace {

constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

// What `fail`, `delay` and `onCall` have set for one function.
struct Rule {
  int failures = 0;
  std::chrono::microseconds delay{0};
  std::function<void()> on_call;
};

struct State {
  vexa::Mutex mutex;
  std::vector<std::string> transcript VEXA_GUARDED_BY(mutex);
  std::vector<std::string> violations VEXA_GUARDED_BY(mutex);
  std::map<std::string, Rule> rules VEXA_GUARDED_BY(mutex);
  std::map<int32_t, std::vector<VexaMediaPlayerTrackInfo_t>> tracks VEXA_GUARDED_BY(mutex);

  std::atomic<bool> recording{true};
  std::atomic<bool> fatal{false};
  std::atomic<bool> has_rules{false};
  std::atomic<Behaviour> behaviour{Behaviour::kScripted};
  Values values;
};

// Never destroyed: dispatchers may outlive the end of `main`.
State& state() {
  static State& instance = *new State();
  return instance;
}

void forgetValues() {
  Values& v = state().values;
  for (std::atomic<double>* value : {&v.position, &v.duration, &v.buffered[0], &v.buffered[1],
                                     &v.seekable[0], &v.seekable[1], &v.start_date}) {
    value->store(kUnknown, std::memory_order_relaxed);
  }
}

// What a program without a simulator's knobs begins with.
void beginAsRequested() {
  forgetValues();
  const char* const wanted = getenv("VEXA_SIM_BEHAVIOUR");
  const std::string name = wanted != nullptr ? wanted : "";
  if (name == "automatic" || name == "real-time") {
    state().behaviour = name == "automatic" ? Behaviour::kAutomatic : Behaviour::kRealTime;
    state().values.duration = 3;
  }
}

[[maybe_unused]] const bool has_begun = (beginAsRequested(), true);

bool inContract(const std::string& function) {
  return function == "vexa_mas_config_get_string" || function == "vexa_mas_config_get_int" ||
         (function.rfind("vexa_", 0) == 0 && dlsym(RTLD_DEFAULT, function.c_str()) != nullptr);
}

void setRule(const std::string& function, const std::function<void(Rule&)>& change) {
  if (!inContract(function)) {
    violate(function + ": the contract has no such function");
    return;
  }
  vexa::MutexLock lock(state().mutex);
  change(state().rules[function]);
  state().has_rules = true;
}

}  // namespace

std::string text(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  va_copy(again, arguments);
  std::string made(static_cast<std::size_t>(std::max(0, vsnprintf(nullptr, 0, format, again))), 0);
  va_end(again);
  vsnprintf(made.data(), made.size() + 1, format, arguments);
  va_end(arguments);
  return made;
}

std::string quoted(const char* value) {
  return value != nullptr ? std::string("\"").append(value).append("\"") : "null";
}

uint32_t checksum(const void* bytes, std::size_t size) {
  uint32_t sum = 2166136261U;
  for (std::size_t i = 0; bytes != nullptr && i < size; ++i) {
    sum = (sum ^ static_cast<const unsigned char*>(bytes)[i]) * 16777619U;
  }
  return sum;
}

// --- Transcript, violations, rules ---

bool recording() { return state().recording.load(std::memory_order_relaxed); }

void setRecording(bool on) { state().recording = on; }

void note(const std::string& line) {
  if (!recording()) {
    return;
  }
  vexa::MutexLock lock(state().mutex);
  state().transcript.push_back(line);
}

std::vector<std::string> transcript() {
  vexa::MutexLock lock(state().mutex);
  return state().transcript;
}

std::vector<std::string> takeTranscript() {
  vexa::MutexLock lock(state().mutex);
  return std::exchange(state().transcript, {});
}

void violate(const std::string& what) {
  if (state().fatal) {
    fprintf(stderr, "platform contract violated: %s\n", what.c_str());
    abort();
  }
  vexa::MutexLock lock(state().mutex);
  state().violations.push_back(what);
}

std::vector<std::string> violations() {
  vexa::MutexLock lock(state().mutex);
  return state().violations;
}

std::vector<std::string> takeViolations() {
  vexa::MutexLock lock(state().mutex);
  return std::exchange(state().violations, {});
}

void setFatal(bool fatal) { state().fatal = fatal; }

void fail(const std::string& function, int times) {
  setRule(function, [times](Rule& rule) { rule.failures = times; });
}

void delay(const std::string& function, std::chrono::microseconds time) {
  setRule(function, [time](Rule& rule) { rule.delay = time; });
}

void onCall(const std::string& function, std::function<void()> action) {
  setRule(function, [&action](Rule& rule) { rule.on_call = std::move(action); });
}

bool takeFailure(const char* function) {
  if (!state().has_rules.load(std::memory_order_relaxed)) {
    return false;
  }
  vexa::MutexLock lock(state().mutex);
  const auto rule = state().rules.find(function);
  if (rule == state().rules.end() || rule->second.failures == 0) {
    return false;
  }
  if (rule->second.failures > 0) {
    --rule->second.failures;
  }
  return true;
}

void takeDelay(const char* function) {
  if (!state().has_rules.load(std::memory_order_relaxed)) {
    return;
  }
  Rule rule;
  {
    vexa::MutexLock lock(state().mutex);
    const auto found = state().rules.find(function);
    if (found != state().rules.end()) {
      rule.delay = found->second.delay;
      rule.on_call = std::exchange(found->second.on_call, nullptr);
    }
  }
  if (rule.on_call) {
    rule.on_call();
  }
  if (rule.delay.count() > 0) {
    std::this_thread::sleep_for(rule.delay);
  }
}

// --- Knobs ---

void setBehaviour(Behaviour behaviour) { state().behaviour = behaviour; }
Behaviour behaviour() { return state().behaviour.load(std::memory_order_relaxed); }

Values& values() { return state().values; }
void setPosition(double seconds) { values().position.store(seconds, std::memory_order_relaxed); }
void setDuration(double seconds) { values().duration.store(seconds, std::memory_order_relaxed); }
void setStartDate(double milliseconds) { values().start_date = milliseconds; }
void setBuffered(double start, double end) {
  values().buffered[0] = start;
  values().buffered[1] = end;
}
void setSeekableRange(double start, double end) {
  values().seekable[0] = start;
  values().seekable[1] = end;
}

void setTracks(VexaMediaPlayerTrackType_e type,
               const std::vector<VexaMediaPlayerTrackInfo_t>& tracks) {
  withTracks(type, [&](std::vector<VexaMediaPlayerTrackInfo_t>& own) { own = tracks; });
}

void withTracks(VexaMediaPlayerTrackType_e type,
                const std::function<void(std::vector<VexaMediaPlayerTrackInfo_t>&)>& use) {
  vexa::MutexLock lock(state().mutex);
  use(state().tracks[type]);
}

void reset() {
  resetMse();
  resetDrm();
  urlPlayers().clear();
  vexa::MutexLock lock(state().mutex);
  state().transcript.clear();
  state().violations.clear();
  state().rules.clear();
  state().tracks.clear();
  state().recording = true;
  state().fatal = false;
  state().has_rules = false;
  state().behaviour = Behaviour::kScripted;
  forgetValues();
  resetConfig();
  resetInit();
  resetLoadErrors();
}

}  // namespace sim
