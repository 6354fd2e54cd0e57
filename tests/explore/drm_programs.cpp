// The DRM agent: the browser's thread, the agent's worker, and the engine's thread that answers by
// itself.
#include <algorithm>
#include <random>
#include <utility>

#include "tests/explore/drm_world.h"
#include "tests/explore/programs.h"

namespace explore {
namespace drm {
namespace {

bool named(const std::vector<DrmStep>& steps, const std::string& name) {
  return std::any_of(steps.begin(), steps.end(),
                     [&](const DrmStep& step) { return step.name == name; });
}

// A second answer, or one with another ticket, is counted by nobody. An acquisition is many calls
// of the engine, and `Destroy` in their middle is no serial order's.
Program drmProgram(const Script<DrmWorld>& script, const Answers& how) {
  Script<DrmWorld> whole = script;
  const bool odd = how.name == "update twice" || how.name == "wrong ticket";
  whole.staged = script.staged + (script.staged.empty() || how.name.empty() ? "" : ", ") + how.name;
  whole.stage = [script, how, odd](DrmWorld& world) {
    if (how.set) {
      how.set();
    }
    world.counts = !odd;
    if (script.stage) {
      script.stage(world);
    }
  };
  Program program = programOf<DrmWorld>("drm", whole);
  const bool acquires = named(script.browser, "acquire");
  program.linearisable = !(acquires && named(script.browser, "Destroy"));
  return program;
}

Group pairs() {
  Group group = {"drm: operations x answers", {}};
  for (const Answers& how : answers()) {
    for (const DrmStep& second : operations()) {
      group.programs.push_back(drmProgram({{acquire(), second}, {}, nullptr, ""}, how));
    }
  }
  for (const DrmStep& first : operations()) {
    if (first.name != "delete") {
      group.programs.push_back(drmProgram({{first}, {readAll()}, nullptr, ""}, answers()[0]));
    }
    group.programs.push_back(
        drmProgram({{overrideServer(), first}, {}, nullptr, ""}, answers()[0]));
  }
  group.programs.push_back(
      drmProgram({{acquire(), destroyIt(), begin(), acquire()}, {}, nullptr, ""}, answers()[0]));
  return group;
}

// The agent ends, or begins again, after each two messages and before each operation.
Group ends() {
  Group group = {"drm: Destroy and delete", {}};
  for (const DrmStep& first : messages()) {
    for (const DrmStep& second : {acquire(), overrideServer()}) {
      group.programs.push_back(
          drmProgram({{first, second, deleteIt()}, {}, nullptr, ""}, answers()[0]));
      group.programs.push_back(
          drmProgram({{first, second, destroyIt()}, {}, nullptr, ""}, answers()[0]));
    }
  }
  for (const DrmStep& second : operations()) {
    group.programs.push_back(drmProgram({{destroyIt(), second}, {}, nullptr, ""}, answers()[0]));
  }
  return group;
}

// A licence is there, the page goes on, and the engine reports on two of its threads.
Group reported() {
  Group group = {"drm: operations x reports", {}};
  const auto licensed = [](DrmWorld& world) {
    world.counts = false;
    world.send(kAcquisition);
    Scheduler::instance().settle();
  };
  for (const DrmStep& first : operations()) {
    if (first.name == "Destroy" || first.name == "delete" || first.name == "Create") {
      continue;  // the engine's own end of its reports is not in these
    }
    for (const DrmStep& told : reports(1)) {
      group.programs.push_back(drmProgram({{first}, {told}, licensed, "licensed"}, answers()[0]));
    }
  }
  return group;
}

// The page sends or ends from inside a result, which may come on the worker or on the engine's
// thread. What the other thread delivers at the same moment is then no serial order's.
Group callsBack() {
  Group group = {"drm: calls from inside results", {}};
  const std::vector<DrmStep> insides = {overrideServer(),
                                        act("Destroy",
                                            [](DrmWorld& world) {
                                              world.counts = false;
                                              world.agent->Destroy();
                                            }),
                                        listenToNobody(), bad()};
  for (const DrmStep& inside : insides) {
    for (const std::vector<DrmStep>& browser : {std::vector<DrmStep>{acquire()},
                                                {overrideServer()},
                                                {acquire(), overrideServer()},
                                                {acquire(), deleteIt()},
                                                {overrideServer(), deleteIt()}}) {
      // Who has ended the engine's system from inside its report is waited for by nobody.
      if (inside.name == "Destroy" && named(browser, "acquire") && named(browser, "delete")) {
        continue;
      }
      Program program =
          drmProgram({browser,
                      {},
                      [inside](DrmWorld& world) {
                        world.results.hook = [&world, inside, done = false]() mutable {
                          if (!std::exchange(done, true)) {
                            Scheduler::instance().trace("inside the result: " + inside.name);
                            inside.run(world);
                          }
                        };
                      },
                      inside.name + " in a result"},
                     answers()[0]);
      program.linearisable = browser.size() == 1 && inside.name != "bad";
      group.programs.push_back(program);
    }
  }
  return group;
}

// The page sends from inside a result on the engine's thread and waits there until the worker has
// delivered the result of what it has sent, under the id that it was given.
Group awaitsInside() {
  Group group = {"drm: results inside results", {}};
  for (const char* kind : {"bad", "custom"}) {
    const bool bad = kind == std::string("bad");
    group.programs.push_back(
        drmProgram({{acquire()},
                    {},
                    [bad](DrmWorld& world) {
                      world.counts = false;
                      world.results.hook = [&world, bad, done = false]() mutable {
                        if (std::exchange(done, true)) {
                          return;
                        }
                        const int results = world.results.successes + world.results.failures;
                        const std::string id = world.send(bad ? "<bad/>" : kCustom);
                        Scheduler::instance().waitUntil([&] {
                          return world.results.successes + world.results.failures > results;
                        });
                        demand(world.results.last_id == id, "message id",
                               "sent as " + id + ", answered as " + world.results.last_id);
                      };
                    },
                    std::string(kind) + ", awaited, in a result"},
                   answers()[0]));
  }
  return group;
}

// The worker ends the engine's system from inside a result, which waits for the engine's callback;
// that one, in a result too, sends a message, which waits for the queue.
Group endsAndSendsInside() {
  Group group = {"drm: Destroy in one result, a message in another", {}};
  for (const std::vector<DrmStep>& browser :
       {std::vector<DrmStep>{acquire(), overrideServer()}, {overrideServer(), acquire()}}) {
    Program program = drmProgram({browser,
                                  {},
                                  [](DrmWorld& world) {
                                    world.counts = false;
                                    world.results.hook = [&world] {
                                      const Scheduler& scheduler = Scheduler::instance();
                                      if (scheduler.nameOf(scheduler.current()) == "worker") {
                                        world.agent->Destroy();
                                      } else {
                                        world.send(kOverride);
                                      }
                                    };
                                  },
                                  "Destroy in the worker's result, override in the engine's"},
                                 answers()[0]);
    program.linearisable = false;
    group.programs.push_back(program);
  }
  return group;
}

// The listener sends from inside a result on the engine's thread while the browser ends the agent:
// what it has sent ends with the agent.
Group sendsInsideMeanwhile() {
  Group group = {"drm: Destroy while a result sends", {}};
  for (const DrmStep& inside : {overrideServer(), custom()}) {
    const auto stage = [inside](DrmWorld& world) {
      world.results.hook = [&world, inside, done = false]() mutable {
        if (!std::exchange(done, true)) {
          inside.run(world);
        }
      };
    };
    group.programs.push_back(drmProgram(
        {{acquire(), destroyIt()}, {}, stage, inside.name + " in a result"}, answers()[0]));
  }
  return group;
}

Group atRandom(uint64_t seed, int count) {
  Group group = {"drm: at random", {}};
  const std::vector<DrmStep> acts = operations();
  const std::vector<Answers> how = answers();
  for (int i = 0; i < count; ++i) {
    std::mt19937_64 random(seed + static_cast<uint64_t>(i));
    Script<DrmWorld> script;
    for (int steps = 0; steps < 3; ++steps) {
      script.browser.push_back(acts[random() % acts.size()]);
    }
    const Answers& answer = how[random() % how.size()];
    Program program = drmProgram(script, answer);
    // A failed acquisition and another failure, at one moment, answer one id.
    const bool fails = named(script.browser, "bad") || named(script.browser, "unknown type");
    program.linearisable = program.linearisable && (answer.name.empty() || !fails);
    program.name +=
        text(" #%llu", static_cast<unsigned long long>(seed) + static_cast<unsigned>(i));
    group.programs.push_back(program);
  }
  return group;
}

}  // namespace
}  // namespace drm

std::vector<Group> drmGroups() {
  return {drm::pairs(),
          drm::reported(),
          drm::ends(),
          drm::callsBack(),
          drm::awaitsInside(),
          drm::endsAndSendsInside(),
          drm::sendsInsideMeanwhile()};
}

Group randomDrmGroup(uint64_t seed, int count) { return drm::atRandom(seed, count); }

}  // namespace explore
