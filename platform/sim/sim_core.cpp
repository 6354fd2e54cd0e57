#include "platform/sim/sim_core.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <utility>

#include "platform/sim/sim_drm.h"
#include "platform/sim/sim_mse.h"

namespace sim {
namespace {

constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

// What `fail`, `delay` and `onCall` have set for one function.
struct Rule {
  int failures = 0;
  std::chrono::microseconds delay{0};
  std::function<void()> on_call;
};

constexpr std::size_t kMaxPlayers = 256;

struct State {
  std::mutex mutex;  // guards what is not atomic
  std::vector<std::string> transcript;
  std::vector<std::string> violations;
  std::map<std::string, Rule> rules;
  std::map<int32_t, std::vector<VexaMediaPlayerTrackInfo_t>> tracks;
  std::vector<std::shared_ptr<Player>> all_players;  // dead ones included, in order of creation

  std::atomic<bool> recording{true};
  std::atomic<bool> fatal{false};
  std::atomic<bool> has_rules{false};
  std::atomic<Behaviour> behaviour{Behaviour::kScripted};
  Values values;
  // The living players. Looked up without a lock; a release at creation, an acquire at use.
  std::array<std::atomic<Player*>, kMaxPlayers> players{};
};

// Never destroyed: dispatchers may outlive the end of `main`.
State& state() {
  static State& instance = *new State();
  return instance;
}

thread_local const Player* inside_callback_of = nullptr;

void forgetValues() {
  Values& v = state().values;
  for (std::atomic<double>* value : {&v.position, &v.duration, &v.buffered[0], &v.buffered[1],
                                     &v.seekable[0], &v.seekable[1], &v.start_date}) {
    value->store(kUnknown, std::memory_order_relaxed);
  }
}

[[maybe_unused]] const bool values_forgotten = (forgetValues(), true);

bool inContract(const std::string& function) {
  return function == "vexa_mas_config_get_string" || function == "vexa_mas_config_get_int" ||
         (function.rfind("vexa_", 0) == 0 && dlsym(RTLD_DEFAULT, function.c_str()) != nullptr);
}

void setRule(const std::string& function, const std::function<void(Rule&)>& change) {
  if (!inContract(function)) {
    violate(function + ": the contract has no such function");
    return;
  }
  std::lock_guard<std::mutex> lock(state().mutex);
  change(state().rules[function]);
  state().has_rules = true;
}

// The name as the transcript shows it.
std::string shortName(const std::string& function) {
  for (const char* prefix : {"vexa_media_player_", "vexa_"}) {
    if (function.rfind(prefix, 0) == 0) {
      return function.substr(std::string(prefix).size());
    }
  }
  return function;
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

// --- Transcript, violations, rules ---

bool recording() { return state().recording.load(std::memory_order_relaxed); }

void setRecording(bool on) { state().recording = on; }

void note(const std::string& line) {
  if (!recording()) {
    return;
  }
  std::lock_guard<std::mutex> lock(state().mutex);
  state().transcript.push_back(line);
}

std::vector<std::string> transcript() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().transcript;
}

std::vector<std::string> takeTranscript() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return std::exchange(state().transcript, {});
}

void violate(const std::string& what) {
  if (state().fatal) {
    fprintf(stderr, "platform contract violated: %s\n", what.c_str());
    abort();
  }
  std::lock_guard<std::mutex> lock(state().mutex);
  state().violations.push_back(what);
}

std::vector<std::string> violations() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().violations;
}

std::vector<std::string> takeViolations() {
  std::lock_guard<std::mutex> lock(state().mutex);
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
  std::lock_guard<std::mutex> lock(state().mutex);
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
    std::lock_guard<std::mutex> lock(state().mutex);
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
  std::lock_guard<std::mutex> lock(state().mutex);
  use(state().tracks[type]);
}

// --- Players ---

Player* find(VexaMediaPlayerHandle handle) {
  if (handle == nullptr) {
    return nullptr;
  }
  for (std::atomic<Player*>& slot : state().players) {
    Player* player = slot.load(std::memory_order_acquire);
    if (player == handle) {
      return player;
    }
  }
  return nullptr;
}

std::shared_ptr<Player> add() {
  std::lock_guard<std::mutex> lock(state().mutex);
  for (std::atomic<Player*>& slot : state().players) {
    if (slot.load(std::memory_order_relaxed) == nullptr) {
      auto player = std::make_shared<Player>(static_cast<int>(state().all_players.size()) + 1);
      state().all_players.push_back(player);
      slot.store(player.get(), std::memory_order_release);
      return player;
    }
  }
  return nullptr;
}

void removePlayer(Player* player) {
  for (std::atomic<Player*>& slot : state().players) {
    Player* expected = player;
    slot.compare_exchange_strong(expected, nullptr);
  }
  player->end();
}

std::vector<VexaMediaPlayerHandle> players() {
  std::vector<VexaMediaPlayerHandle> living;
  std::lock_guard<std::mutex> lock(state().mutex);
  for (const std::shared_ptr<Player>& player : state().all_players) {
    if (find(player.get()) != nullptr) {
      living.push_back(player.get());
    }
  }
  return living;
}

void reset() {
  resetMse();
  resetDrm();
  for (VexaMediaPlayerHandle player : players()) {
    removePlayer(static_cast<Player*>(player));
  }
  std::lock_guard<std::mutex> lock(state().mutex);
  state().all_players.clear();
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
  resetEngine();
}

// --- Clock ---

double Clock::positionAt(Time now) const {
  return running_ ? base_ + rate_ * std::chrono::duration<double>(now - since_).count() : base_;
}

double Clock::position() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return positionAt(std::chrono::steady_clock::now());
}

void Clock::run(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Time now = std::chrono::steady_clock::now();
  base_ = positionAt(now);
  since_ = now;
  running_ = on;
}

void Clock::set(double seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  base_ = seconds;
  since_ = std::chrono::steady_clock::now();
}

void Clock::setRate(double rate) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Time now = std::chrono::steady_clock::now();
  base_ = positionAt(now);
  since_ = now;
  rate_ = rate;
}

std::optional<Clock::Time> Clock::when(double seconds) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Time now = std::chrono::steady_clock::now();
  if (!running_ || rate_ <= 0 || !std::isfinite(seconds)) {
    return std::nullopt;
  }
  const std::chrono::duration<double> left(std::max(0.0, (seconds - positionAt(now)) / rate_));
  return now + std::chrono::duration_cast<std::chrono::nanoseconds>(left);
}

void Player::deliver(const std::function<void()>& callback) {
  std::lock_guard<std::recursive_mutex> lock(delivery_);
  if (ended_) {
    return;
  }
  // Restored also when the library throws out of a callback.
  struct Inside {
    const Player* outer;
    explicit Inside(const Player* player) : outer(std::exchange(inside_callback_of, player)) {}
    ~Inside() { inside_callback_of = outer; }
  } inside(this);
  callback();
}

void Player::post(std::function<void()> callback) {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  if (stopping_) {
    return;
  }
  queue_.push_back(std::move(callback));
  if (!dispatcher_.joinable()) {
    dispatcher_ = std::thread([self = shared_from_this()] { self->dispatch(); });
  }
  changed_.notify_all();
}

void Player::setTimer(std::optional<std::chrono::steady_clock::time_point> due,
                      std::function<void()> callback) {
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    timer_due_ = due;
    timer_callback_ = std::move(callback);
  }
  post([] {});  // the dispatcher looks at the time again
}

void Player::dispatch() {
  std::unique_lock<std::mutex> lock(queue_mutex_);
  while (true) {
    if (queue_.empty() && timer_due_) {
      changed_.wait_until(lock, *timer_due_, [this] { return stopping_ || !queue_.empty(); });
    } else {
      changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    }
    if (stopping_) {
      return;
    }
    if (timer_due_ && *timer_due_ <= std::chrono::steady_clock::now()) {
      timer_due_.reset();
      queue_.push_back(std::move(timer_callback_));
    }
    if (queue_.empty()) {
      continue;
    }
    const std::function<void()> callback = std::move(queue_.front());
    queue_.pop_front();
    delivering_ = true;
    lock.unlock();
    deliver(callback);
    lock.lock();
    delivering_ = false;
    changed_.notify_all();
  }
}

bool Player::drain(std::chrono::milliseconds deadline) {
  std::unique_lock<std::mutex> lock(queue_mutex_);
  return changed_.wait_for(lock, deadline,
                           [this] { return stopping_ || (queue_.empty() && !delivering_); });
}

void Player::end() {
  ended_ = true;
  std::thread dispatcher;
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    stopping_ = true;
    queue_.clear();
    dispatcher = std::move(dispatcher_);
  }
  changed_.notify_all();
  if (dispatcher.joinable() && insideCallbackOf() == this) {
    dispatcher.detach();  // holds the player until it is out
  } else if (dispatcher.joinable()) {
    dispatcher.join();
  }
  std::lock_guard<std::recursive_mutex> lock(delivery_);
}

const Player* insideCallbackOf() { return inside_callback_of; }

// --- A call ---

Call::Call(const char* function, VexaMediaPlayerHandle handle, const char* format, ...)
    : function_(function), player_(find(handle)) {
  if (recording()) {
    va_list arguments;
    va_start(arguments, format);
    char* made = nullptr;
    const int length = vasprintf(&made, format, arguments);
    va_end(arguments);
    line_ = (player_ != nullptr  ? player_->name()
             : handle == nullptr ? "null"
                                 : "stale") +
            "." + shortName(function) + "(" + (length >= 0 ? made : "") + ")";
    free(made);
  }
  if (player_ == nullptr) {
    // A callback in progress may still call while the end of its player waits for it.
    refused_ = true;
    require(handle == nullptr || insideCallbackOf() == handle, "stale or unknown handle");
    return;
  }
  if (insideCallbackOf() != player_) {
    busy_ = !player_->busy_.exchange(true, std::memory_order_relaxed);
    require(busy_, "overlaps another call for the same player");
  }
}

Call::~Call() {
  if (busy_) {
    player_->busy_.store(false, std::memory_order_relaxed);
  }
}

void Call::require(bool kept, const char* what) {
  if (kept) {
    return;
  }
  refused_ = true;
  violate((line_.empty() ? function_ : line_) + ": " + what);
}

bool Call::granted() {
  if (!refused_ && takeFailure(function_)) {
    refused_ = true;
  }
  if (recording()) {
    note(refused_ ? line_ + " failed" : line_);
  }
  return !refused_;
}

int Call::result() const {
  takeDelay(function_);
  return refused_ ? kRefused : kDone;
}

}  // namespace sim
