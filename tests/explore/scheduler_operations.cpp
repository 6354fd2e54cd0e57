#include <algorithm>

#include "tests/explore/scheduler.h"

namespace explore {
namespace {

// A run of more steps goes round in circles.
constexpr uint32_t kMostSteps = 20000;

bool isWrite(Kind kind) { return kind != Kind::kRead; }

}  // namespace

void Scheduler::countStep() {
  if (++step_ > kMostSteps) {
    reportStuck("no progress");
  }
}

// --- Operations ---

void Scheduler::touch(Object& object, bool writes) {
  if (!object.alive_) {
    found("use after destruction", nameOf(current_) + " uses an object that was destroyed");
  }
  if (object.run_ != run_) {
    object.run_ = run_;
    object.last_write_ = 0;
    object.reads_ = 0;
    object.released_ = {};
    object.readers_ = 0;
    object.writers_ = 0;
    object.noted_ = false;
  }
  if (fibers_.size() < 2 || object.noted_) {
    return;
  }
  const uint32_t bit = 1U << current_;
  (writes ? object.writers_ : object.readers_) |= bit;
  const uint32_t users = object.readers_ | object.writers_;
  if (object.writers_ != 0 && (users & (users - 1)) != 0) {
    object.noted_ = true;
    chooser_->noteShared(object.name_);
  }
}

void Scheduler::visible(Object& object, Kind kind) {
  if (!running()) {
    return;
  }
  touch(object, isWrite(kind));
  const bool choice =
      kind == Kind::kMark ||
      (!mode_.serial && (kind == Kind::kEngine || chooser_->isShared(object.name_)));
  if (choice || !enabled(current_)) {
    pick();
  } else {
    countStep();
  }
}

void Scheduler::advance(Fiber& fiber, uint64_t hash) {
  const auto salt = static_cast<uint64_t>(fiber.id) + 17;
  state_ -= mix(salt, fiber.hash);
  fiber.hash = hash;
  state_ += mix(salt, hash);
}

void Scheduler::executed(Object& object, Kind kind, bool acquires, bool releases) {
  if (!running()) {
    return;
  }
  Fiber& fiber = self();
  const uint64_t own = mix(fiber.hash, object.name_ + static_cast<uint64_t>(kind));
  if (isWrite(kind)) {
    object.last_write_ = mix(own, mix(object.last_write_, object.reads_));
    object.reads_ = 0;
    advance(fiber, object.last_write_);
  } else {
    advance(fiber, mix(own, object.last_write_));
    object.reads_ += mix(fiber.hash, 7);
  }
  if (acquires) {
    acquire(object.released_);
  }
  if (releases) {
    Clock released = {};
    release(released);
    for (std::size_t i = 0; i < kMostFibers; ++i) {
      // What updates passes on what others have released.
      const uint32_t before = kind == Kind::kUpdate ? object.released_[i] : 0;
      object.released_[i] = std::max(released[i], before);
    }
  } else if (kind == Kind::kWrite) {
    object.released_ = {};
  }
  if (mode_.tracer != nullptr) {
    mode_.tracer->operation(step_, fiber.name, kind, object.name_);
  }
}

void Scheduler::takeLock(Object& object, Owner& owner, Kind kind) {
  Fiber& fiber = self();
  while (owner.fiber != kNobody) {
    pick();
  }
  fiber.blocked = Blocked::kNo;
  owner = {current_, 1};
  executed(object, kind, true, false);
}

void Scheduler::lock(Object& object, Owner& owner, Kind kind) {
  if (!running()) {
    return;
  }
  self().wanted = &owner;
  self().blocked = Blocked::kLock;
  visible(object, kind);
  takeLock(object, owner, kind);
}

bool Scheduler::tryLock(Object& object, Owner& owner) {
  if (!running()) {
    return true;
  }
  visible(object, Kind::kLock);
  const bool free = owner.fiber == kNobody;
  if (free) {
    owner = {current_, 1};
  }
  executed(object, Kind::kLock, free, false);
  return free;
}

void Scheduler::unlock(Object& object, Owner& owner) {
  if (!running()) {
    return;
  }
  if (owner.fiber != current_) {
    found("unlock of a lock that is not held", nameOf(current_));
  }
  if (--owner.depth == 0) {
    touch(object, true);
    owner.fiber = kNobody;
    executed(object, Kind::kUnlock, false, true);
  }
}

bool Scheduler::wait(Object& condition, Object& mutex, Owner& owner, bool timed, bool of_engine) {
  if (!running()) {
    return false;  // nobody could notify
  }
  if (of_engine) {
    engineTouched();
  } else {
    visible(condition, Kind::kWait);
    executed(condition, Kind::kWait, false, false);
  }
  Fiber& fiber = self();
  fiber.wanted = &owner;
  fiber.condition = &condition;
  fiber.blocked = timed ? Blocked::kTimed : Blocked::kCondition;
  fiber.timed_out = false;
  if (of_engine) {
    unlockQuietly(owner);
    pick();
    lockQuietly(owner);
  } else {
    unlock(mutex, owner);
    pick();
    takeLock(mutex, owner, Kind::kLock);
  }
  return !fiber.timed_out;
}

void Scheduler::notify(Object& condition, bool all, bool of_engine) {
  if (of_engine) {
    engineTouched();
  } else {
    visible(condition, Kind::kNotify);
  }
  std::vector<int> waiting;
  for (const std::unique_ptr<Fiber>& fiber : fibers_) {
    if (fiber->condition == &condition && !fiber->finished &&
        (fiber->blocked == Blocked::kCondition || fiber->blocked == Blocked::kTimed)) {
      waiting.push_back(fiber->id);
    }
  }
  if (!all && waiting.size() > 1 && running()) {
    waiting = {chooser_->choose(++step_, waiting, false, mix(state_, 3))};
  }
  for (const int id : waiting) {
    Fiber& fiber = *fibers_[static_cast<std::size_t>(id)];
    fiber.condition = nullptr;
    fiber.blocked = Blocked::kLock;
  }
  if (!of_engine) {
    executed(condition, Kind::kNotify, false, false);
  }
}

// --- Threads ---

int Scheduler::spawn(const std::string& name, std::function<void()> body) {
  if (!running()) {
    found("limit", "a thread outside of a run");
  }
  Fiber& child = newFiber(name, std::move(body));
  Fiber& fiber = self();
  child.clock = fiber.clock;
  child.clock[static_cast<std::size_t>(child.id)] = 1;
  ++fiber.clock[static_cast<std::size_t>(fiber.id)];
  advance(fiber, mix(fiber.hash, 2));
  advance(child, mix(fiber.hash, 3));
  trace(fiber.name + " starts " + name);
  return child.id;
}

void Scheduler::join(int id) {
  if (!running()) {
    return;
  }
  Fiber& fiber = self();
  fiber.joined = id;
  fiber.blocked = Blocked::kJoin;
  if (!enabled(current_)) {
    pick();
  }
  fiber.blocked = Blocked::kNo;
  const Fiber& other = *fibers_[static_cast<std::size_t>(id)];
  acquire(other.clock);
  advance(fiber, mix(fiber.hash, other.hash));
}

void Scheduler::yield() {
  if (running()) {
    pick(true);
    advance(self(), mix(self().hash, 5));
  }
}

// --- The engine ---

void Scheduler::engineTouched() {
  if (running() && self().engine_step != step_) {
    self().engine_step = step_;
    touch(*engine_, true);
    executed(*engine_, Kind::kEngine, false, false);
  }
}

void Scheduler::lockQuietly(Owner& owner) {
  if (!running()) {
    return;
  }
  engineTouched();
  self().wanted = &owner;
  self().blocked = Blocked::kLock;
  while (owner.fiber != kNobody) {
    pick();
    engineTouched();
  }
  self().blocked = Blocked::kNo;
  owner = {current_, 1};
}

void Scheduler::unlockQuietly(Owner& owner) {
  if (running() && --owner.depth == 0) {
    owner.fiber = kNobody;
  }
}

void Scheduler::engineEntered(const char* function) {
  if (running() && self().engine_depth++ == 0) {
    visible(*engine_, Kind::kEngine);
    trace(self().name + " calls " + function);
    engineTouched();
  }
}

void Scheduler::engineLeft() {
  if (running()) {
    --self().engine_depth;
  }
}

bool Scheduler::insideEngine() const { return running() && self().engine_depth > 0; }

// --- Programs ---

void Scheduler::mark(const std::string& text) {
  if (!running()) {
    return;
  }
  visible(*engine_, Kind::kMark);
  advance(self(), mix(self().hash, 4));
  if (!text.empty()) {
    trace(self().name + ": " + text);
  }
}

void Scheduler::waitUntil(const std::function<bool()>& condition) {
  Fiber& fiber = self();
  fiber.until = &condition;
  fiber.blocked = Blocked::kUntil;
  if (!enabled(current_)) {
    pick();
  }
  fiber.blocked = Blocked::kNo;
  engineTouched();
}

void Scheduler::settle() {
  Fiber& fiber = self();
  fiber.blocked = Blocked::kSettle;
  pick();
  fiber.blocked = Blocked::kNo;
  for (const std::unique_ptr<Fiber>& other : fibers_) {
    const bool idle =
        other->finished || other->blocked == Blocked::kCondition || other->id == current_;
    if (!idle) {
      reportStuck("deadlock");
    }
    acquire(other->clock);
  }
}

}  // namespace explore
