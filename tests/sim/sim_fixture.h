// The simulated platform as its own tests use it: players without a library above them.
#ifndef TESTS_SIM_SIM_FIXTURE_H_
#define TESTS_SIM_SIM_FIXTURE_H_

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/sim.h"
#include "vexa_media_engine.h"

// What one player's callbacks have received.
struct Received {
  void add(const std::string& word) { text += (text.empty() ? "" : " ") + word; }

  std::vector<int> states;
  std::string text;  // states, "done" and "error", with blanks between them
  std::function<void()> on_loading;
  std::thread::id thread;                  // of the latest state
  VexaMediaPlayerHandle engine = nullptr;  // is destroyed by each state
};

// A player whose callbacks report to `received`, which must outlive it.
VexaMediaPlayerHandle create(Received* received);

// No test leaves a violation of the contract that it has not taken.
class Sim : public testing::Test {
 protected:
  void SetUp() override { sim::reset(); }
  void TearDown() override {
    for (const std::string& violation : sim::takeViolations()) {
      ADD_FAILURE() << violation;
    }
    sim::reset();
  }
};

#endif  // TESTS_SIM_SIM_FIXTURE_H_
