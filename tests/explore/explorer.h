// All orders of a small program with threads, one after the other, in a process of its own.
//
// Depth first: each order is a run from the start that repeats the choices of the one before up to
// the last that has an alternative left. Two ways cut orders that can show nothing new: a thread is
// interrupted only before an operation on what several threads use and one writes, and where the
// same operations have happened in the same dependence before (with no more interruptions), nothing
// that follows is run again.
#ifndef TESTS_EXPLORE_EXPLORER_H_
#define TESTS_EXPLORE_EXPLORER_H_

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/explore/scheduler.h"

namespace explore {

constexpr int kUnbounded = 1 << 20;

// How far to go.
struct Limits {
  int bound = 2;  // how often a thread that could go on is interrupted
  uint64_t most_schedules = 1000000;
  uint64_t random_schedules = 0;  // that many orders at random instead, by `seed`
  uint64_t seed = 1;
  bool prunes = true;  // cuts what happened in the same dependence before
  uint64_t last = 0;   // ends with the run of this number, whose order it returns; 0: none
};

// A program: `body` runs as its first thread, in each order, and returns what it observed.
struct Program {
  std::string name;
  std::function<std::string()> body;
  std::function<void()> prepare;  // once, before: threads that it leaves stay for all runs
  bool linearisable = true;       // each outcome must be one of the runs without interruption
};

struct Outcome {
  uint64_t schedules = 0;
  uint64_t pruned = 0;  // runs that were cut because the rest was known
  uint64_t serial = 0;  // runs without interruption
  uint64_t outcomes = 0;
  bool complete = false;  // no limit but the bound was met
  std::string fault;      // empty: none
  std::string schedule;   // that found it, as `replay` takes it
  uint64_t number = 0;    // of its run: the same program and limits come to it again
};

// Explores `program` in a child process, which a fault ends.
Outcome explore(const Program& program, const Limits& limits);

// What happened in one order, for a person. A fault stands at the end.
struct Replay {
  std::string text;
  bool fault;
};
Replay replay(const Program& program, const std::string& schedule);

}  // namespace explore

#endif  // TESTS_EXPLORE_EXPLORER_H_
