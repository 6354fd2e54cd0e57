// The explorer itself, on programs whose orders are known.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/explore/explorer.h"
#include "tests/explore/races.h"
#include "tests/explore/sync.h"

namespace {

using explore::Limits;
using explore::Outcome;
using explore::Program;

Limits within(int bound) {
  Limits limits;
  limits.bound = bound;
  return limits;
}

// A program of threads that run to their ends, after which `observe` is asked.
template <typename State>
Program threads(std::vector<std::function<void(State&)>> bodies,
                std::function<std::string(State&)> observe) {
  Program program;
  program.linearisable = false;
  program.body = [bodies, observe] {
    State state;
    std::vector<explore::Thread> running;
    running.reserve(bodies.size());
    for (const auto& body : bodies) {
      running.emplace_back([&state, body] { body(state); });
    }
    explore::scheduler().settle();
    for (explore::Thread& thread : running) {
      thread.join();
    }
    return observe(state);
  };
  return program;
}

struct Counters {
  explore::Atomic<int> a, b;
  int seen_a = 0;
  int seen_b = 0;
};

std::string nothing(Counters&) { return ""; }

void expectNo(Counters& counters, bool bad, const char* what) {
  if (bad) {
    explore::found(what, std::to_string(counters.seen_a) + std::to_string(counters.seen_b));
  }
}

TEST(Explorer, FindsALostUpdateWithOnePreemption) {
  const auto increment = [](Counters& c) { c.a.store(c.a.load() + 1); };
  const Program program = threads<Counters>(
      {increment, increment}, [](Counters& c) { return expectNo(c, c.a != 2, "lost update"), ""; });
  EXPECT_EQ(explore::explore(program, within(0)).fault, "");
  const Outcome outcome = explore::explore(program, within(1));
  EXPECT_EQ(outcome.fault, "lost update: 00");
  EXPECT_NE(explore::replay(program, outcome.schedule).text.find("lost update: 00"),
            std::string::npos)
      << "its schedule repeats it";
}

TEST(Explorer, AnUpdateInOneOperationIsNeverLost) {
  const auto increment = [](Counters& c) { ++c.a; };
  const Outcome outcome = explore::explore(
      threads<Counters>({increment, increment, increment},
                        [](Counters& c) { return expectNo(c, c.a != 3, "lost update"), ""; }),
      within(explore::kUnbounded));
  EXPECT_EQ(outcome.fault, "");
  EXPECT_TRUE(outcome.complete);
}

// What a processor with a store buffer may show, sequential consistency forbids.
TEST(Explorer, StoreBufferingDoesNotAppear) {
  const Outcome outcome = explore::explore(
      threads<Counters>({[](Counters& c) { c.a = 1, c.seen_b = c.b; },
                         [](Counters& c) { c.b = 1, c.seen_a = c.a; }},
                        [](Counters& c) {
                          expectNo(c, c.seen_a == 0 && c.seen_b == 0, "store buffering");
                          return std::to_string(c.seen_a) + std::to_string(c.seen_b);
                        }),
      within(explore::kUnbounded));
  EXPECT_EQ(outcome.fault, "");
  EXPECT_EQ(outcome.outcomes, 3U) << "01, 10 and 11";
}

struct Locks {
  explore::BasicMutex<false, false> first, second;
  explore::ConditionVariable changed;
  explore::Atomic<bool> ready{false};
};

TEST(Explorer, FindsADeadlockOfTwoLocks) {
  const auto take = [](auto first, auto second) {
    return [=](Locks& locks) {
      const std::lock_guard<std::decay_t<decltype(locks.*first)>> outer(locks.*first);
      const std::lock_guard<std::decay_t<decltype(locks.*second)>> inner(locks.*second);
    };
  };
  const auto none = [](Locks&) { return std::string(); };
  const Outcome crossed = explore::explore(
      threads<Locks>({take(&Locks::first, &Locks::second), take(&Locks::second, &Locks::first)},
                     none),
      within(1));
  EXPECT_EQ(crossed.fault,
            "deadlock: main runs; thread waits for a lock that thread "
            "holds; thread waits for a lock that thread holds");
  EXPECT_EQ(explore::explore(threads<Locks>({take(&Locks::first, &Locks::second),
                                             take(&Locks::first, &Locks::second)},
                                            none),
                             within(explore::kUnbounded))
                .fault,
            "");
}

// `notifies_first`: the notification comes before what it is about.
Program waiter(bool notifies_first) {
  return threads<Locks>(
      {[](Locks& locks) {
         std::unique_lock<explore::BasicMutex<false, false>> lock(locks.first);
         locks.changed.wait(lock, [&] { return locks.ready.load(); });
       },
       [notifies_first](Locks& locks) {
         if (notifies_first) {
           locks.changed.notify_one();
         }
         {
           const std::lock_guard<explore::BasicMutex<false, false>> lock(locks.first);
           locks.ready = true;
         }
         if (!notifies_first) {
           locks.changed.notify_one();
         }
       }},
      [](Locks&) { return std::string(); });
}

TEST(Explorer, FindsALostWakeUp) {
  EXPECT_EQ(explore::explore(waiter(false), within(explore::kUnbounded)).fault, "");
  EXPECT_EQ(explore::explore(waiter(true), within(1)).fault,
            "deadlock: main waits for the end of thread; thread waits for a notification");
}

// A thread of n operations has n + 1 steps; the bound counts switches away from unfinished threads.
uint64_t ordersOf(int left, int right, int running, int bound) {
  if (left == 0 && right == 0) {
    return 1;
  }
  uint64_t count = 0;
  if (left > 0) {
    const int cost = running == 2 && right > 0 ? 1 : 0;
    count += cost <= bound ? ordersOf(left - 1, right, 1, bound - cost) : 0;
  }
  if (right > 0) {
    const int cost = running == 1 && left > 0 ? 1 : 0;
    count += cost <= bound ? ordersOf(left, right - 1, 2, bound - cost) : 0;
  }
  return count;
}

TEST(Explorer, CountsAsManyOrdersAsCombinatorics) {
  for (const int operations : {1, 2, 3}) {
    const auto write = [operations](Counters& c) {
      for (int i = 0; i < operations; ++i) {
        c.a = i;
      }
    };
    const Program program = threads<Counters>({write, write}, &nothing);
    for (const int bound : {0, 1, 2, 3, explore::kUnbounded}) {
      Limits limits = within(bound);
      limits.prunes = false;
      EXPECT_EQ(explore::explore(program, limits).schedules,
                ordersOf(operations + 1, operations + 1, 0, bound))
          << operations << " operations, bound " << bound;
    }
  }
  EXPECT_EQ(ordersOf(3, 3, 0, explore::kUnbounded), 20U) << "6 over 3";
}

TEST(Explorer, CutsOrdersOfIndependentOperationsAndMissesNoOutcome) {
  const auto both = [](explore::Atomic<int> Counters::*mine,
                       explore::Atomic<int> Counters::*other) {
    return [=](Counters& c) {
      for (int i = 0; i < 4; ++i) {
        c.*mine = i;
      }
      (c.*other).fetch_add(10);
    };
  };
  const Program program = threads<Counters>(
      {both(&Counters::a, &Counters::b), both(&Counters::b, &Counters::a)},
      [](Counters& c) { return std::to_string(c.a) + " " + std::to_string(c.b); });
  Limits limits = within(explore::kUnbounded);
  const Outcome pruned = explore::explore(program, limits);
  limits.prunes = false;
  const Outcome all = explore::explore(program, limits);
  EXPECT_EQ(pruned.outcomes, all.outcomes);
  EXPECT_LT(pruned.schedules * 2, all.schedules);
  EXPECT_TRUE(pruned.complete && all.complete);
}

TEST(Explorer, AnOutcomeThatNoSerialOrderHasIsAFault) {
  const auto two_steps = [](Counters& c) {
    explore::scheduler().mark("two steps");
    const int before = c.a.load();
    c.a.store(before + 1);
  };
  Program program = threads<Counters>(
      {two_steps, two_steps}, [](Counters& c) { return "a is " + std::to_string(c.a) + "\n"; });
  program.linearisable = true;
  EXPECT_EQ(explore::explore(program, within(2)).fault,
            "not one of the serial outcomes: this order ends with\na is 1\n"
            "and the orders of whole operations with\na is 2\n");
}

TEST(Explorer, ASpinningThreadIsFound) {
  const Outcome outcome = explore::explore(threads<Counters>({[](Counters& c) {
                                                                while (c.a == 0) {
                                                                }
                                                              },
                                                              [](Counters& c) { c.a = 1; }},
                                                             &nothing),
                                           within(2));
  EXPECT_EQ(outcome.fault.rfind("no progress: ", 0), 0U) << outcome.fault;
}

TEST(Explorer, ACrashIsReportedWithItsSchedule) {
  const Program program = threads<Counters>({[](Counters& c) {
                                               if (c.a == 1) {
                                                 abort();
                                               }
                                             },
                                             [](Counters& c) { c.a = 1; }},
                                            &nothing);
  const Outcome outcome = explore::explore(program, within(1));
  EXPECT_EQ(outcome.fault.rfind("crash: ", 0), 0U) << outcome.fault;
  EXPECT_NE(explore::replay(program, outcome.schedule).text.find("crash: "), std::string::npos);
}

struct Plain {
  Plain() { explore::accessed(value, sizeof(int), explore::Access::kWrite, nullptr); }

  explore::BasicMutex<false, false> lock;
  int* value = new int(0);
};

enum class Use { kRead, kWrite, kFree };

// Touches a value on the heap as instrumented code reports it, with the lock or without.
std::function<void(Plain&)> use(Use what, bool locks) {
  return [=](Plain& plain) {
    if (locks) {
      plain.lock.lock();
    }
    if (what == Use::kFree) {
      explore::freed(plain.value, sizeof(int), nullptr);
    } else {
      explore::accessed(plain.value, sizeof(int),
                        what == Use::kWrite ? explore::Access::kWrite : explore::Access::kRead,
                        nullptr);
    }
    if (locks) {
      plain.lock.unlock();
    }
  };
}

struct RaceCase {
  const char* name;
  Use first, second;
  bool locks;
  const char* fault;
};
constexpr RaceCase kRaceCases[] = {
    {"reads need no order", Use::kRead, Use::kRead, false, ""},
    {"a write beside a read", Use::kRead, Use::kWrite, false, "data race: "},
    {"writes under a lock", Use::kWrite, Use::kWrite, true, ""},
    {"a release beside a read", Use::kRead, Use::kFree, false, "data race: "},
    {"a read after a release, with a lock", Use::kRead, Use::kFree, true, "use of freed memory: "},
};

TEST(Explorer, AccessesThatNothingOrdersAreARace) {
  for (const RaceCase& row : kRaceCases) {
    const Program program =
        threads<Plain>({use(row.first, row.locks), use(row.second, row.locks)}, [](Plain& plain) {
          delete plain.value;
          return std::string();
        });
    const std::string fault = explore::explore(program, within(2)).fault;
    EXPECT_EQ(fault.substr(0, fault.find(": ") + 2), row.fault) << row.name << ": " << fault;
  }
}

TEST(Explorer, AThreadThatIsLeftIsFound) {
  Program program;
  program.body = [] {
    static explore::BasicMutex<false, false> lock;
    static explore::ConditionVariable never;
    explore::Thread([] {
      std::unique_lock<explore::BasicMutex<false, false>> held(lock);
      never.wait(held);
    }).detach();
    return std::string();
  };
  EXPECT_EQ(explore::explore(program, within(1)).fault, "thread left: thread has not ended");
}

TEST(Explorer, RandomOrdersAreRepeatedByTheirSeed) {
  const auto increment = [](Counters& c) { c.a.store(c.a.load() + 1); };
  const Program program = threads<Counters>({increment, increment, increment}, [](Counters& c) {
    return expectNo(c, c.a != 3, "lost update"), "";
  });
  Limits limits;
  limits.random_schedules = 500;
  limits.seed = 7;
  const Outcome first = explore::explore(program, limits);
  EXPECT_NE(first.fault, "");
  EXPECT_EQ(first.schedule, explore::explore(program, limits).schedule);
}

}  // namespace
