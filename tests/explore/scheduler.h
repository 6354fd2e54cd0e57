// Threads as fibers under a scheduler that decides every switch: the run of one program in one
// order.
//
// A thread runs until its next visible operation: one on an atomic, a mutex, a condition variable
// or a thread, or a call into the engine. There the scheduler picks who goes on. What lies between
// two visible operations is one step; the order of memory is sequentially consistent.
//
// Everything here is called on one thread of the process. Outside of a run every operation takes
// effect at once.
#ifndef TESTS_EXPLORE_SCHEDULER_H_
#define TESTS_EXPLORE_SCHEDULER_H_

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/explore/fiber.h"

namespace explore {

constexpr int kMostFibers = 12;
constexpr int kNobody = -1;

enum class Kind : uint8_t {
  kRead,
  kWrite,
  kUpdate,  // reads and writes at once
  kLock,
  kUnlock,
  kWait,
  kNotify,
  kCreate,
  kJoin,
  kEngine,  // a call into the engine
  kMark,    // between two operations of a program
};

// Vector time: how many steps of each thread happened before.
using Clock = std::array<uint32_t, kMostFibers>;

// The identity of something that threads share. Names are the same in each run of a program as long
// as each thread makes its objects in the same order.
class Object {
 public:
  Object();
  ~Object() { alive_ = false; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

 private:
  friend class Scheduler;
  uint64_t name_;
  bool alive_ = true;
  // Of the run with the number `run_`.
  uint64_t run_ = 0;
  uint64_t last_write_ = 0;  // hash of the last write and of all that happened before it
  uint64_t reads_ = 0;       // sum of the hashes of the reads since
  Clock released_ = {};      // what whoever acquires the object has seen
  uint32_t readers_ = 0;     // bits of threads
  uint32_t writers_ = 0;
  bool noted_ = false;
};

// Who owns a lock.
struct Owner {
  int fiber = kNobody;
  int depth = 0;
};

// A place in a schedule where another thread than the usual one goes on. The usual one is the
// thread that ran, or the first that can run.
struct Deviation {
  uint32_t step;
  int32_t fiber;
};

// Decides at the places where there is a choice.
class Chooser {
 public:
  virtual ~Chooser() = default;
  // Whether a switch at an operation on the object of this name is worth a choice.
  virtual bool isShared(uint64_t name) const = 0;
  // Returns one of `options`, the usual first. `state` is a hash of everything that happened;
  // `preempts`: each but the first interrupts a thread that could go on.
  virtual int choose(uint32_t step, const std::vector<int>& options, bool preempts,
                     uint64_t state) = 0;
  // Two threads of the run use the object, one of them writes.
  virtual void noteShared(uint64_t name) = 0;
};

// What a run reports of its operations, for a person.
class Tracer {
 public:
  virtual ~Tracer() = default;
  virtual void operation(uint32_t step, const std::string& fiber, Kind kind, uint64_t object) = 0;
  virtual void text(const std::string& line) = 0;
};

class Scheduler {
 public:
  static Scheduler& instance();

  // Runs `program` as a thread until it returns and no thread that it has started can go on.
  // Threads that wait then are a fault, or they stay for the runs to come.
  struct Mode {
    bool serial = false;  // threads take turns at marks only
    bool keeps_threads = false;
    Tracer* tracer = nullptr;
  };
  void run(const std::function<void()>& program, Chooser* chooser, const Mode& mode);
  bool running() const { return chooser_ != nullptr; }
  uint32_t step() const { return step_; }
  uint64_t state() const { return state_; }
  int current() const { return current_; }
  std::string nameOf(int fiber) const;
  void nameCurrent(const std::string& name);
  void trace(const std::string& line);

  // --- For the objects of sync.h ---

  // Comes before an operation on `object`: another thread may go on first.
  void visible(Object& object, Kind kind);
  // Comes with the operation. `acquires`, `releases`: whether it orders what happens around it.
  void executed(Object& object, Kind kind, bool acquires, bool releases);

  void lock(Object& object, Owner& owner, Kind kind = Kind::kLock);
  bool tryLock(Object& object, Owner& owner);
  void unlock(Object& object, Owner& owner);
  // Gives `owner` back, waits for a notification of `condition`, and takes `owner` again. `timed`:
  // returns false when nobody else can go on. `of_engine`: belongs to a step of the engine.
  bool wait(Object& condition, Object& mutex, Owner& owner, bool timed, bool of_engine);
  void notify(Object& condition, bool all, bool of_engine);

  int spawn(const std::string& name, std::function<void()> body);
  void join(int fiber);
  void detach(int fiber);
  void yield();

  // --- For the engine's objects: operations that belong to the step of a call into the engine ---

  void engineTouched();
  void lockQuietly(Owner& owner);
  void unlockQuietly(Owner& owner);
  void engineEntered(const char* function);
  void engineLeft();
  bool insideEngine() const;

  // --- For programs ---

  // Ends one operation of a program and begins the next.
  void mark(const std::string& text);
  // Waits until `condition` holds.
  void waitUntil(const std::function<bool()>& condition);
  // Waits until no other thread can go on. Those that wait for a lock then have a deadlock.
  void settle();

  // --- For the detector of races ---

  const Clock& clock() const { return fibers_[static_cast<std::size_t>(current_)]->clock; }
  // Whether nobody else can mean the same memory by this address: the stack, and what is local to
  // the thread.
  bool isOwn(const void* address) const;
  void acquire(const Clock& released);
  void release(Clock& released);
  uint64_t runNumber() const { return run_; }
  uint64_t nextName();

 private:
  enum class Blocked : uint8_t { kNo, kLock, kCondition, kTimed, kJoin, kUntil, kSettle };

  struct Fiber {
    Context context;
    int id = 0;
    std::string name;
    std::function<void()> body;
    bool finished = false;
    Blocked blocked = Blocked::kNo;
    const Owner* wanted = nullptr;      // kLock, and what is to be taken again after a wait
    const Object* condition = nullptr;  // kCondition, kTimed
    int joined = kNobody;               // kJoin
    const std::function<bool()>* until = nullptr;
    bool timed_out = false;
    int engine_depth = 0;
    uint32_t engine_step = 0;  // the step that has counted as one of the engine
    uint64_t hash = 0;
    uint64_t objects = 0;
    Clock clock = {};
    std::vector<char> locals;  // its copies of what is local to a thread
    struct {
      void* words[2];
    } exceptions = {};
  };

  Scheduler() = default;
  static void enter();
  Fiber& self() { return *fibers_[static_cast<std::size_t>(current_)]; }
  const Fiber& self() const { return *fibers_[static_cast<std::size_t>(current_)]; }
  bool enabled(int fiber) const;
  std::vector<int> enabledFibers() const;
  void countStep();
  void pick(bool gives_way = false);
  int whoWhenNobodyCan();
  void takeLock(Object& object, Owner& owner, Kind kind);
  void switchTo(int next);
  void saveLocals(Fiber& fiber);
  void restoreLocals(const Fiber& fiber);
  void advance(Fiber& fiber, uint64_t hash);
  Fiber& newFiber(const std::string& name, std::function<void()> body);
  void beginRun();
  void endRun();
  void touch(Object& object, bool writes);
  [[noreturn]] void reportStuck(const std::string& kind);

  Chooser* chooser_ = nullptr;
  Mode mode_;
  uint64_t run_ = 0;
  uint32_t step_ = 0;
  uint64_t state_ = 0;
  uint64_t names_ = 0;  // of objects made outside of a run
  int first_ = 0;
  int current_ = 0;
  std::vector<std::unique_ptr<Fiber>> fibers_;
  std::vector<std::unique_ptr<Fiber>> unused_;
  Context host_;
  std::unique_ptr<Object> engine_;
};

// A fault of the program in the order that runs. Does not return. `kind` is a word or two.
[[noreturn]] void found(const std::string& kind, const std::string& detail);

uint64_t mix(uint64_t a, uint64_t b);

}  // namespace explore

#endif  // TESTS_EXPLORE_SCHEDULER_H_
