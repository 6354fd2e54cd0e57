#include "tests/explore/scheduler.h"

#include "tests/explore/races.h"

#include <cxxabi.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace explore {
namespace {

// The block of the program's thread-local variables: fibers exchange its contents.
struct Locals {
  void* block = nullptr;
  std::vector<char> fresh;  // as it is at the start of each thread
};

const Locals& locals() {
  static const Locals found = [] {
    Locals of_program;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* to) {
          for (int i = 0; i < info->dlpi_phnum; ++i) {
            const auto& header = info->dlpi_phdr[i];
            if (header.p_type == PT_TLS) {
              const auto* const image =
                  reinterpret_cast<const char*>(info->dlpi_addr + header.p_vaddr);
              static_cast<Locals*>(to)->block = info->dlpi_tls_data;
              static_cast<Locals*>(to)->fresh.assign(image, image + header.p_filesz);
              static_cast<Locals*>(to)->fresh.resize(header.p_memsz);
            }
          }
          return 1;  // the program comes first
        },
        &of_program);
    return of_program;
  }();
  return found;
}

}  // namespace

uint64_t mix(uint64_t a, uint64_t b) {
  uint64_t x = a * 0x9E3779B97F4A7C15U + b;
  x = (x ^ (x >> 32)) * 0xD6E8FEB86659FD93U;
  return x ^ (x >> 29);
}

Object::Object() : name_(Scheduler::instance().nextName()) {}

// Never destroyed: objects of the program may outlive the end of `main`.
Scheduler& Scheduler::instance() {
  static Scheduler& instance = *new Scheduler();
  return instance;
}

uint64_t Scheduler::nextName() {
  const auto owner = static_cast<uint64_t>(current_) + (mode_.keeps_threads ? 1000 : 1);
  return running() ? mix(owner, ++self().objects) : ++names_;
}

std::string Scheduler::nameOf(int fiber) const {
  return fibers_[static_cast<std::size_t>(fiber)]->name;
}

void Scheduler::nameCurrent(const std::string& name) { self().name = name; }

void Scheduler::trace(const std::string& line) {
  if (mode_.tracer != nullptr && running()) {
    mode_.tracer->text(line);
  }
}

bool Scheduler::isOwn(const void* address) const {
  const auto* const block = static_cast<const char*>(locals().block);
  const auto* const at = static_cast<const char*>(address);
  return self().context.contains(address) || (at >= block && at < block + locals().fresh.size());
}

void Scheduler::acquire(const Clock& released) {
  Clock& clock = self().clock;
  for (std::size_t i = 0; i < kMostFibers; ++i) {
    clock[i] = std::max(clock[i], released[i]);
  }
}

// The one who releases begins a new time of its own.
void Scheduler::release(Clock& released) {
  released = self().clock;
  ++self().clock[static_cast<std::size_t>(current_)];
}

// --- A run ---

Scheduler::Fiber& Scheduler::newFiber(const std::string& name, std::function<void()> body) {
  if (fibers_.size() == kMostFibers) {
    found("limit", "more threads than the explorer takes");
  }
  if (unused_.empty()) {
    unused_.push_back(std::make_unique<Fiber>());
  }
  std::unique_ptr<Fiber> fiber = std::move(unused_.back());
  unused_.pop_back();
  fiber->id = static_cast<int>(fibers_.size());
  fiber->name = name;
  fiber->body = std::move(body);
  fiber->finished = false;
  fiber->blocked = Blocked::kNo;
  fiber->engine_depth = 0;
  fiber->engine_step = 0;
  fiber->hash = 0;
  fiber->objects = 0;
  fiber->clock = {};
  fiber->locals = locals().fresh;
  fiber->exceptions = {};
  fiber->context.prepare(&Scheduler::enter);
  fibers_.push_back(std::move(fiber));
  return *fibers_.back();
}

void Scheduler::beginRun() {
  ++run_;
  step_ = 0;
  state_ = 0;
  if (engine_ == nullptr) {
    engine_ = std::make_unique<Object>();
  }
  for (const std::unique_ptr<Fiber>& fiber : fibers_) {
    fiber->hash = 0;
    fiber->objects = 0;
    fiber->clock = {};
    fiber->clock[static_cast<std::size_t>(fiber->id)] = 1;
    fiber->engine_step = 0;
  }
}

void Scheduler::run(const std::function<void()>& program, Chooser* chooser, const Mode& mode) {
  mode_ = mode;
  beginRun();
  Fiber& first = newFiber("main", program);
  first.clock[static_cast<std::size_t>(first.id)] = 1;
  first_ = first.id;
  current_ = first.id;
  chooser_ = chooser;
  restoreLocals(first);
  watch(true);
  host_.switchTo(first.context);
  watch(false);
  chooser_ = nullptr;
  endRun();
}

void Scheduler::enter() {
  Scheduler& scheduler = instance();
  scheduler.self().context.arrived();
  scheduler.self().body();
  scheduler.self().body = nullptr;
  const bool is_first = scheduler.current_ == scheduler.first_;
  if (is_first) {
    scheduler.settle();
  }
  Fiber& fiber = scheduler.self();
  fiber.finished = true;
  scheduler.advance(fiber, mix(fiber.hash, 1));
  if (is_first) {
    scheduler.saveLocals(fiber);
    fiber.context.switchTo(scheduler.host_);  // for good
  }
  scheduler.pick();
}

void Scheduler::endRun() {
  std::vector<std::unique_ptr<Fiber>> lasting;
  for (std::unique_ptr<Fiber>& fiber : fibers_) {
    if (!fiber->finished) {
      if (!mode_.keeps_threads && fiber->id > first_) {
        found("thread left", fiber->name + " has not ended");
      }
      fiber->id = static_cast<int>(lasting.size());
      lasting.push_back(std::move(fiber));
    } else {
      unused_.push_back(std::move(fiber));
    }
  }
  fibers_ = std::move(lasting);
}

void Scheduler::saveLocals(Fiber& fiber) {
  if (locals().block != nullptr) {
    memcpy(fiber.locals.data(), locals().block, fiber.locals.size());
  }
  memcpy(&fiber.exceptions, abi::__cxa_get_globals(), sizeof(fiber.exceptions));
}

void Scheduler::restoreLocals(const Fiber& fiber) {
  if (locals().block != nullptr) {
    memcpy(locals().block, fiber.locals.data(), fiber.locals.size());
  }
  memcpy(abi::__cxa_get_globals(), &fiber.exceptions, sizeof(fiber.exceptions));
}

void Scheduler::switchTo(int next) {
  if (next == current_) {
    return;
  }
  Fiber& from = self();
  saveLocals(from);
  current_ = next;
  restoreLocals(self());
  from.context.switchTo(self().context);
}

// --- Who goes on ---

bool Scheduler::enabled(int id) const {
  const Fiber& fiber = *fibers_[static_cast<std::size_t>(id)];
  if (fiber.finished) {
    return false;
  }
  switch (fiber.blocked) {
    case Blocked::kNo:
      return true;
    case Blocked::kLock:
      return fiber.wanted->fiber == kNobody;
    case Blocked::kJoin:
      return fibers_[static_cast<std::size_t>(fiber.joined)]->finished;
    case Blocked::kUntil:
      return (*fiber.until)();
    default:
      return false;
  }
}

std::vector<int> Scheduler::enabledFibers() const {
  std::vector<int> ids;
  ids.reserve(fibers_.size());
  if (enabled(current_)) {
    ids.push_back(current_);
  }
  for (int id = 0; id < static_cast<int>(fibers_.size()); ++id) {
    if (id != current_ && enabled(id)) {
      ids.push_back(id);
    }
  }
  return ids;
}

// Something that `advance` counts has to follow before the same thread comes here again.
void Scheduler::pick(bool gives_way) {
  countStep();
  std::vector<int> options = enabledFibers();
  if (options.empty()) {
    return switchTo(whoWhenNobodyCan());
  }
  const bool preempts = options.front() == current_ && !gives_way;
  if (gives_way && options.front() == current_) {
    std::rotate(options.begin(), options.begin() + 1, options.end());
  }
  switchTo(options.size() == 1 ? options.front()
                               : chooser_->choose(step_, options, preempts, state_));
}

// Timers run out, and whoever waits for the others to be at rest goes on.
int Scheduler::whoWhenNobodyCan() {
  for (const std::unique_ptr<Fiber>& fiber : fibers_) {
    if (!fiber->finished && fiber->blocked == Blocked::kTimed && fiber->wanted->fiber == kNobody) {
      fiber->timed_out = true;
      return fiber->id;
    }
  }
  for (const std::unique_ptr<Fiber>& fiber : fibers_) {
    if (!fiber->finished && fiber->blocked == Blocked::kSettle) {
      return fiber->id;
    }
  }
  reportStuck("deadlock");
}

void Scheduler::reportStuck(const std::string& kind) {
  std::string text;
  for (const std::unique_ptr<Fiber>& fiber : fibers_) {
    if (fiber->finished) {
      continue;
    }
    std::string what = "runs";
    switch (fiber->blocked) {
      case Blocked::kLock:
        what = fiber->wanted->fiber == kNobody
                   ? "could take a lock"
                   : "waits for a lock that " + nameOf(fiber->wanted->fiber) + " holds";
        break;
      case Blocked::kCondition:
      case Blocked::kTimed:
        what = "waits for a notification";
        break;
      case Blocked::kJoin:
        what = "waits for the end of " + nameOf(fiber->joined);
        break;
      case Blocked::kUntil:
        what = "waits for a condition";
        break;
      case Blocked::kSettle:
        what = "waits for the others";
        break;
      case Blocked::kNo:
        break;
    }
    text += (text.empty() ? "" : "; ") + fiber->name + " " + what;
  }
  found(kind, text);
}

}  // namespace explore
