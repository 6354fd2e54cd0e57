// A browser with one media player and the simulated engine under it, for one run of a program.
#ifndef TESTS_EXPLORE_BROWSER_H_
#define TESTS_EXPLORE_BROWSER_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "interface/media_player.h"
#include "tests/explore/explorer.h"

namespace explore {

__attribute__((format(printf, 1, 2))) std::string text(const char* format, ...);

// Ends the run when what must hold does not.
void demand(bool holds, const std::string& kind, const std::string& detail);

// A process at its first moment, as far as a process can be used twice. Its end demands that
// nobody broke the contract of the engine.
class Process {
 public:
  Process();
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
};

// Notes events by the thread they come on.
class EventList : public vexa::IMediaPlayerListener {
 public:
  std::function<void(const std::string& event)> hook;  // inside an event
  bool over = false;                                   // no event may come any more

  void onLoaded(int) override { note("onLoaded", ""); }
  void onFirstFrameRendered(int) override { note("onFirstFrameRendered", ""); }
  void onPlayStateChanged(int, vexa::VexaMediaPlayerPlayState state,
                          vexa::VexaMediaPlayerPlayState last) override {
    note("onPlayStateChanged", text("%d, %d", state, last));
  }
  void onPlayComplete(int) override { note("onPlayComplete", ""); }
  void onSeekComplete(int, double seconds) override {
    note("onSeekComplete", text("%.10g", seconds));
  }
  void onPlayerEvent(int, int code, int param1, int, const std::string&) override {
    note("onPlayerEvent", text("%d, %d", code, param1));
  }
  void onError(int, int error, int flag, int) override {
    note("onError", text("%d, %d", error, flag));
  }
  void onVideoSizeChanged(int, unsigned int width, unsigned int height) override {
    note("onVideoSizeChanged", text("%u, %u", width, height));
  }
  void onDurationChanged(int, double seconds) override {
    note("onDurationChanged", text("%.10g", seconds));
  }
  void onDrmInitData(int, int type, const std::string& data, int) override {
    note("onDrmInitData", text("%d, %zu", type, data.size()));
  }

  // Adds to the line of the current thread.
  void add(const std::string& text);
  // A line a thread; empties the list.
  std::string take();

 private:
  void note(const char* event, const std::string& arguments);
  std::map<std::string, std::string> events_;
};

// One operation of the browser on `World`, or one report of the engine to it.
template <typename World>
struct Step {
  std::string name;
  std::function<std::string(World&)> run;  // returns its result, empty for none
};

// What the threads of a program do. The browser's is the first.
template <typename World>
struct Script {
  std::vector<Step<World>> browser;
  std::vector<Step<World>> engine;
  std::function<void(World&)> stage;  // before the threads start
  std::string staged;                 // how that is called
};

template <typename World>
std::string namesOf(const std::vector<Step<World>>& steps) {
  std::string names;
  for (const Step<World>& step : steps) {
    names += (names.empty() ? "" : " ") + step.name;
  }
  return names;
}

template <typename World>
std::string runSteps(World& world, const std::vector<Step<World>>& steps) {
  std::string results;
  for (const Step<World>& step : steps) {
    Scheduler::instance().mark(step.name);
    const std::string result = step.run(world);
    if (!result.empty()) {
      results += step.name + " = " + result + "\n";
    }
  }
  return results;
}

// Does `act` inside the first such event of the world's listener. What it gives belongs to the
// events. Whoever takes the listener away inside an event wants no other from this thread.
template <typename World>
void callInside(World& world, const std::string& event, const Step<World>& act) {
  world.events.hook = [&world, event, act, done = false](const std::string& now) mutable {
    if (now == event && !std::exchange(done, true)) {
      Scheduler::instance().trace("inside " + event + ": " + act.name);
      const std::string result = act.run(world);
      world.events.add("[" + act.name + " = " + result + "]");
      // The events of this report may follow an end.
      world.events.over = act.name == "setPlayerListener(null)";
    }
  };
}

// The program of a script. World is made anew for each run; `World::observe` demands what must hold
// at the end and returns the state that is left.
template <typename World>
Program programOf(const std::string& prefix, const Script<World>& script) {
  Program program;
  program.name = prefix + (script.staged.empty() ? "" : " [" + script.staged + "]") + " " +
                 namesOf(script.browser) +
                 (script.engine.empty() ? "" : " || " + namesOf(script.engine));
  program.linearisable = World::kLinearisable;
  program.prepare = &World::prepare;
  program.body = [script] {
    Scheduler& scheduler = Scheduler::instance();
    scheduler.nameCurrent("browser");
    World world;
    if (script.stage) {
      script.stage(world);
    }
    int engine = kNobody;
    if (!script.engine.empty()) {
      engine = scheduler.spawn(World::kOtherThread, [&] { runSteps(world, script.engine); });
    }
    const std::string results = runSteps(world, script.browser);
    scheduler.settle();
    if (engine != kNobody) {
      scheduler.join(engine);
    }
    return results + world.observe();
  };
  return program;
}

}  // namespace explore

#endif  // TESTS_EXPLORE_BROWSER_H_
