// The MSE player against its engine.
#include <random>

#include "interface/mse_data_sink.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_mse.h"
#include "tests/explore/browser.h"
#include "tests/explore/programs.h"

namespace explore {
namespace {

using vexa::IMediaPlayer;
using vexa::IMseDataSink;

constexpr unsigned int kAudio = 1;
constexpr unsigned int kEnd = 0x80000000U;

struct MseWorld {
  static constexpr bool kLinearisable = true;
  static constexpr char kOtherThread[] = "engine";
  static void prepare() {}

  MseWorld() {
    sim::setPosition(3);
    player.reset(IMediaPlayer::create(7, vexa::LOAD_TYPE_MSE));
    sink = player->attachMSEDataSink();
    player->setPlayerListener(&events);
    engine = sim::msePlayers().at(0);
  }

  std::string observe() {
    std::string state = changes_listener ? "" : events.take();
    if (player == nullptr) {
      return state;
    }
    double position = -1;
    VexaRect window = {};
    const int result = player->getCurrentPosition(&position);
    player->getVideoWindow(&window);
    state += text("position %d %.10g window %d %d %d %d\n", result, position, window.x, window.y,
                  window.w, window.h);
    // The play state that the player holds shows in its next report.
    events.over = false;
    events.hook = nullptr;
    player->setPlayerListener(&events);
    events.take();
    sim::deliverMseState(engine, VEXA_MSE_PLAYER_STATE_STOPPED);
    state += "then " + events.take();
    player.reset();
    return state;
  }

  Process process;
  EventList events, other_events;
  std::unique_ptr<IMediaPlayer> player;
  IMseDataSink* sink = nullptr;
  VexaMsePlayerHandle engine = nullptr;
  bool changes_listener = false;
};

using MseStep = Step<MseWorld>;

MseStep operation(const std::string& name, std::function<int(IMediaPlayer&)> act) {
  return {name, [act](MseWorld& world) {
            return world.player != nullptr ? std::to_string(act(*world.player)) : "";
          }};
}

MseStep feed(const std::string& name, std::function<int(IMseDataSink&)> act) {
  return {name, [act](MseWorld& world) {
            return world.player != nullptr ? std::to_string(act(*world.sink)) : "";
          }};
}

MseStep append(const std::string& name, unsigned int flags) {
  return feed(name, [flags](IMseDataSink& sink) {
    const unsigned char byte = 7;
    return sink.appendFrame(&byte, 1, 3, flags, nullptr);
  });
}

std::vector<MseStep> operations() {
  return {
      {"setPlayerListener(other)",
       [](MseWorld& world) {
         world.changes_listener = true;
         if (world.player != nullptr) {
           world.player->setPlayerListener(&world.other_events);
         }
         return std::string();
       }},
      {"setPlayerListener(null)",
       [](MseWorld& world) {
         world.changes_listener = true;
         if (world.player != nullptr) {
           world.player->setPlayerListener(nullptr);
         }
         return std::string();
       }},
      operation("seek(5)", [](IMediaPlayer& p) { return p.seek(5); }),
      operation("stop", [](IMediaPlayer& p) { return p.stop(false); }),
      operation("setPlayRate(0)", [](IMediaPlayer& p) { return p.setPlayRate(0); }),
      operation("setPlayRate(1000)", [](IMediaPlayer& p) { return p.setPlayRate(1000); }),
      operation("getCurrentPosition",
                [](IMediaPlayer& p) {
                  double seconds = 0;
                  return p.getCurrentPosition(&seconds);
                }),
      operation("setVideoWindow",
                [](IMediaPlayer& p) {
                  return p.setVideoWindow({-9, 0, 640, 480}, false);
                }),
      operation("getVideoWindow",
                [](IMediaPlayer& p) {
                  VexaRect r = {};
                  return p.getVideoWindow(&r) + r.w;
                }),
      operation("setParam",
                [](IMediaPlayer& p) { return p.setParam(vexa::E_PARAM_TYPE_SET_FONT, "f", 1); }),
      feed("open", [](IMseDataSink& s) { return s.open(); }),
      feed("flush", [](IMseDataSink& s) { return s.flush(false); }),
      feed("setAudioVolume", [](IMseDataSink& s) { return s.setAudioVolume(5); }),
      feed("setAudioParam", [](IMseDataSink& s) { return s.setAudioParam(3, 48000, 2); }),
      feed("setVideoParam", [](IMseDataSink& s) { return s.setVideoParam(7, 720, 576); }),
      append("append(video)", 0),
      append("append(audio)", kAudio),
      append("end(video)", kEnd),
      append("end(audio)", kEnd | kAudio),
      {"destroy",
       [](MseWorld& world) {
         if (world.player != nullptr) {
           world.player->destroy(false);
           world.events.over = true;
         }
         return std::string();
       }},
      {"delete", [](MseWorld& world) {
         world.player.reset();
         world.events.over = true;
         return std::string();
       }}};
}

MseStep report(const std::string& name, std::function<void(VexaMsePlayerHandle)> deliver) {
  return {name, [deliver](MseWorld& world) {
            deliver(world.engine);
            return std::string();
          }};
}

std::vector<MseStep> reports() {
  std::vector<MseStep> all;
  for (const int state : {1, 2, 3, 4}) {
    all.push_back(report(text("state(%d)", state),
                         [state](VexaMsePlayerHandle m) { sim::deliverMseState(m, state); }));
  }
  for (const int state : {0, 1}) {
    all.push_back(report(text("buffer(%d)", state),
                         [state](VexaMsePlayerHandle m) { sim::deliverMseBufferState(m, state); }));
  }
  all.push_back(report("first_frame", [](VexaMsePlayerHandle m) { sim::deliverMseFirstFrame(m); }));
  all.push_back(
      report("end_of_stream", [](VexaMsePlayerHandle m) { sim::deliverMseEndOfStream(m); }));
  return all;
}

// A seek after the end of the player, or a report in the middle of it, has nobody to notify.
bool mayFollow(const MseStep& first, const MseStep& second) {
  const bool over = first.name == "destroy" || first.name == "delete";
  return !over || second.name == "destroy" || second.name == "delete";
}

Program mseProgram(const Script<MseWorld>& script) { return programOf<MseWorld>("mse", script); }

Group pairsAndTriples() {
  Group group = {"mse: operation x report, triples", {}};
  for (const MseStep& act : operations()) {
    for (const MseStep& told : reports()) {
      group.programs.push_back(mseProgram({{act}, {told}, nullptr, ""}));
      group.programs.push_back(mseProgram({{act}, {told, reports().back()}, nullptr, ""}));
    }
    for (const MseStep& second : operations()) {
      if (mayFollow(act, second)) {
        group.programs.push_back(mseProgram({{act, second}, {reports()[1]}, nullptr, ""}));
      }
    }
  }
  return group;
}

MseStep named(const std::string& name) {
  for (const std::vector<MseStep>& steps : {operations(), reports()}) {
    for (const MseStep& step : steps) {
      if (step.name == name) {
        return step;
      }
    }
  }
  abort();
}

// The player ends after each operation, while the engine reports.
Group ends() {
  Group group = {"mse: destroy and delete", {}};
  for (const char* end : {"destroy", "delete"}) {
    for (const MseStep& act : operations()) {
      for (const char* told : {"state(2)", "buffer(1)", "end_of_stream"}) {
        if (mayFollow(act, named(end))) {
          group.programs.push_back(
              mseProgram({{act, named(end)}, {named(told), named("first_frame")}, nullptr, ""}));
        }
      }
    }
  }
  return group;
}

// The listener calls back in from inside an event, while the browser's thread is at work too: with
// what the two may do at once.
Group callsBack() {
  Group group = {"mse: calls from inside events", {}};
  const struct {
    const char* event;
    const char* act;
    std::vector<const char*> reports;
  } insides[] = {{"onPlayStateChanged", "stop", {"state(2)", "state(3)"}},
                 {"onPlayStateChanged", "setPlayRate(0)", {"state(2)", "state(3)"}},
                 {"onPlayStateChanged", "getCurrentPosition", {"state(2)"}},
                 {"onPlayStateChanged", "setPlayerListener(null)", {"end_of_stream"}},
                 {"onFirstFrameRendered", "seek(5)", {"first_frame"}},
                 {"onPlayerEvent", "append(video)", {"buffer(1)"}},
                 {"onPlayComplete", "seek(5)", {"end_of_stream"}},
                 {"onPlayComplete", "destroy", {"end_of_stream", "state(1)"}},
                 {"onSeekComplete", "stop", {"state(2)"}}};
  for (const auto& inside : insides) {
    for (const char* act : {"seek(5)", "stop", "getCurrentPosition", "getVideoWindow"}) {
      if (named(inside.act).name == "destroy" && act != std::string("getVideoWindow")) {
        continue;  // the browser's thread may not be inside the engine then
      }
      std::vector<MseStep> told;
      for (const char* report : inside.reports) {
        told.push_back(named(report));
      }
      Program program = mseProgram(
          {{named(act)},
           told,
           [inside](MseWorld& world) { callInside(world, inside.event, named(inside.act)); },
           std::string(inside.act) + " in " + inside.event});
      program.linearisable = inside.act != std::string("setPlayerListener(null)");
      group.programs.push_back(program);
    }
  }
  return group;
}

Group automatic() {
  Group group = {"mse: an automatic engine", {}};
  const std::vector<std::vector<const char*>> programs = {
      {"append(video)", "setPlayRate(1000)", "end(video)"},
      {"setPlayRate(1000)", "setPlayRate(0)", "stop"},
      {"append(video)", "append(audio)", "end(audio)", "end(video)", "delete"},
      {"setPlayRate(1000)", "seek(5)", "destroy"},
      {"append(audio)", "end(audio)", "end(audio)", "setPlayerListener(other)"}};
  for (const std::vector<const char*>& names : programs) {
    std::vector<MseStep> steps;
    for (const char* name : names) {
      steps.push_back(named(name));
    }
    group.programs.push_back(
        mseProgram({steps,
                    {},
                    [](MseWorld&) { sim::setBehaviour(sim::Behaviour::kAutomatic); },
                    "automatic"}));
  }
  return group;
}

}  // namespace

std::vector<Group> mseGroups() { return {pairsAndTriples(), ends(), callsBack(), automatic()}; }

Group randomMseGroup(uint64_t seed, int count) {
  Group group = {"mse: at random", {}};
  const std::vector<MseStep> acts = operations();
  const std::vector<MseStep> told = reports();
  for (int i = 0; i < count; ++i) {
    std::mt19937_64 random(seed + static_cast<uint64_t>(i));
    Script<MseWorld> script;
    for (int steps = 0; steps < 4; ++steps) {
      const MseStep& act = acts[random() % acts.size()];
      if (script.browser.empty() || mayFollow(script.browser.back(), act)) {
        script.browser.push_back(act);
      }
    }
    for (int steps = 0; steps < 3; ++steps) {
      script.engine.push_back(told[random() % told.size()]);
    }
    if (random() % 3 == 0) {
      script.engine.clear();
      script.stage = [](MseWorld&) { sim::setBehaviour(sim::Behaviour::kAutomatic); };
      script.staged = "automatic";
    }
    Program program = mseProgram(script);
    program.name +=
        text(" #%llu", static_cast<unsigned long long>(seed) + static_cast<unsigned>(i));
    group.programs.push_back(program);
  }
  return group;
}

}  // namespace explore
