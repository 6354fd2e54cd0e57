// The URL player against its engine.
#include <algorithm>
#include <random>
#include <utility>

#include "tests/explore/programs.h"
#include "tests/explore/url_world.h"

namespace explore {
namespace {

// An end is reported of a seek that is under way, and only once.
UrlScript against(const std::vector<UrlStep>& browser, const std::vector<UrlStep>& engine) {
  for (const UrlStep& step : engine) {
    if (step.name == "seek_done") {
      return {browser, engine, [](UrlWorld& world) { world.player->seek(1); }, "seek(1)"};
    }
  }
  return {browser, engine, nullptr, ""};
}

// A listener that is taken away inside a report hears half of it, by contract.
Program urlProgram(const UrlScript& script) {
  Program program = programOf<UrlWorld>("url", script);
  for (const UrlStep& step : script.browser) {
    program.linearisable = program.linearisable && step.name != "setPlayerListener(null)";
  }
  return program;
}

Group pairs() {
  Group group = {"url: operation x report", {}};
  for (const UrlStep& act : allOperations()) {
    for (const UrlStep& told : allReports()) {
      group.programs.push_back(urlProgram(against({act}, {told})));
    }
  }
  // A picture that changes its size: whoever reads meets two that are known.
  for (const UrlStep& act : meetingOperations()) {
    group.programs.push_back(urlProgram({{act},
                                         {reportSize(1920, 1080)},
                                         [](UrlWorld& world) {
                                           reportSize(720, 576).run(world);
                                           world.events.take();
                                         },
                                         "720x576"}));
  }
  return group;
}

Group triples() {
  Group group = {"url: triples", {}};
  for (const UrlStep& act : meetingOperations()) {
    for (const UrlStep& told : meetingReports()) {
      for (const UrlStep& second : meetingOperations()) {
        group.programs.push_back(urlProgram(against({act, second}, {told})));
      }
      for (const UrlStep& second : meetingReports()) {
        if (told.name != "seek_done" || second.name != "seek_done") {
          group.programs.push_back(urlProgram(against({act}, {told, second})));
        }
      }
    }
  }
  return group;
}

// An engine that reports by itself has loaded its media.
void loaded(UrlWorld& world) {
  sim::setBehaviour(sim::Behaviour::kAutomatic);
  world.automatic = true;
  world.player->load("http://a/b");
  Scheduler::instance().settle();
  world.events.take();
}

// The engine reports by itself, on its own thread, what comes of each call.
Group automatic() {
  Group group = {"url: an automatic engine", {}};
  const UrlStep refused = {"seek(refused)", [](UrlWorld& world) {
                             sim::fail("vexa_media_player_seek", 1);
                             return std::to_string(world.player->seek(8));
                           }};
  const std::vector<std::vector<UrlStep>> programs = {
      {seekTo(5)},
      {seekTo(5), seekTo(6)},
      {seekTo(5), readPosition(), seekTo(6)},
      {seekTo(5), seekTo(6), seekTo(7)},
      {seekTo(5), refused},
      {refused, seekTo(5)},
      {seekTo(5), destroyIt()},
      {seekTo(5), deleteIt()},
      {loadIt(), playIt()},
      {loadIt(), deleteIt()},
      {loadIt(), windowAt({0, 0, 1280, 720}), windowAt({9, 9, 640, 480})},
      {playIt(), pauseIt(), stopIt()},
      {playIt(), seekTo(5), stopIt(), deleteIt()},
  };
  for (const std::vector<UrlStep>& program : programs) {
    group.programs.push_back(urlProgram({program, {}, loaded, "loaded, automatic"}));
  }
  // Two seeks at once, the second from inside the first one's event: which one the engine ends last
  // is open, but nothing stays pending.
  for (const std::vector<UrlStep>& program :
       {std::vector<UrlStep>{seekTo(5)}, {seekTo(5), seekTo(6)}}) {
    Program inside = urlProgram({program,
                                 {},
                                 [](UrlWorld& world) {
                                   loaded(world);
                                   callInside(world, "onSeekComplete", seekTo(9));
                                 },
                                 "loaded, automatic, seek(9) in onSeekComplete"});
    inside.linearisable = false;
    group.programs.push_back(inside);
  }
  return group;
}

// The listener calls back in from inside an event, while the browser's thread is at work too.
Group callsBack() {
  Group group = {"url: calls from inside events", {}};
  struct Inside {
    const char* event;
    UrlStep act;
    std::vector<UrlStep> reports;
  };
  const std::vector<Inside> insides = {
      {"onSeekComplete", readPosition(), {reportSeekDone()}},
      {"onVideoSizeChanged", windowAt({9, 9, 640, 480}), {reportSize(720, 576)}},
      {"onPlayComplete", stopIt(), {reportState(9)}},
      {"onPlayComplete", destroyIt(), {reportState(9), reportState(5)}},
      {"onError", destroyIt(), {reportState(10)}},
      {"onLoaded", playIt(), {reportState(4)}},
      {"onPlayStateChanged", listenTo("null", nullptr), {reportState(5), reportState(9)}},
  };
  for (const Inside& inside : insides) {
    for (const UrlStep& act :
         {seekTo(5), windowAt({0, 0, 1280, 720}), readPosition(), readSize()}) {
      if (inside.act.name == "destroy" && act.name != "getVideoSize") {
        continue;  // the browser's thread may not be inside the engine then
      }
      Program program = urlProgram({{act},
                                    inside.reports,
                                    [inside](UrlWorld& world) {
                                      if (inside.event == std::string("onSeekComplete")) {
                                        world.player->seek(1);
                                      }
                                      callInside(world, inside.event, inside.act);
                                    },
                                    inside.act.name + " in " + inside.event});
      // The end of one seek is reported while the next is accepted, whose target is then read.
      program.linearisable = program.linearisable &&
                             !(inside.act.name == "getCurrentPosition" && act.name == "seek(5)");
      group.programs.push_back(program);
    }
  }
  return group;
}

// The player ends after each operation, while the engine reports, by the program or by itself.
Group ends() {
  Group group = {"url: destroy and delete", {}};
  for (const UrlStep& end : {destroyIt(), deleteIt()}) {
    for (const UrlStep& act : allOperations()) {
      const UrlScript script = against({act, end}, {reportSize(720, 576), reportState(5)});
      group.programs.push_back(urlProgram(script));
      group.programs.push_back(urlProgram({{act, end}, {}, loaded, "loaded, automatic"}));
      if (end.name == "destroy" && act.name != "play" && act.name != "load") {
        group.programs.push_back(urlProgram(against({end, act}, {reportState(5)})));
      }
    }
  }
  return group;
}

template <typename T>
T oneOf(const std::vector<T>& all, std::mt19937_64& random) {
  return all[random() % all.size()];
}

}  // namespace

std::vector<Group> urlGroups() { return {pairs(), triples(), automatic(), callsBack(), ends()}; }

Group randomUrlGroup(uint64_t seed, int count) {
  Group group = {"url: at random", {}};
  for (int i = 0; i < count; ++i) {
    std::mt19937_64 random(seed + static_cast<uint64_t>(i));
    UrlScript script;
    for (int steps = 0; steps < 4; ++steps) {
      script.browser.push_back(
          oneOf(steps % 2 == 0 ? meetingOperations() : allOperations(), random));
    }
    bool ended = false;
    for (int steps = 0; steps < 3; ++steps) {
      UrlStep step = oneOf(steps % 2 == 0 ? meetingReports() : allReports(), random);
      if (step.name != "seek_done" || !std::exchange(ended, true)) {
        script.engine.push_back(step);
      }
    }
    const bool by_itself = random() % 3 == 0;
    const auto seeks = std::count_if(script.browser.begin(), script.browser.end(),
                                     [](const UrlStep& s) { return s.name.rfind("seek", 0) == 0; });
    Program program =
        urlProgram(by_itself ? UrlScript{script.browser, {}, loaded, "loaded, automatic"}
                             : against(script.browser, script.engine));
    // Which seek an end belongs to is open once two are under way.
    program.linearisable = program.linearisable && !(by_itself && seeks > 1);
    program.name += text(" #%llu", static_cast<unsigned long long>(seed) + i);
    group.programs.push_back(program);
  }
  return group;
}

}  // namespace explore
