// Two URL players at the arbiter of the display, and the host's own request.
#include <random>

#include "display_source/display_source_msg.h"
#include "platform/sim/sim.h"
#include "tests/explore/browser.h"
#include "tests/explore/programs.h"
#include "tests/explore/url_world.h"

namespace explore {
namespace {

using vexa::IMediaPlayer;

// Both on the browser's thread, each with its engine: the display follows both.
struct TwoPlayers {
  static constexpr bool kLinearisable = true;
  static constexpr char kOtherThread[] = "engine";
  static void prepare() { UrlWorld::prepare(); }

  TwoPlayers() {
    for (int i = 0; i < 2; ++i) {
      players[i].reset(IMediaPlayer::create(i, vexa::LOAD_TYPE_URL));
      players[i]->setPlayerListener(&events[i]);
      engines[i] = sim::players().at(static_cast<std::size_t>(i));
    }
  }

  std::string observe() {
    int source = DTV;
    VexaDisplaySourceMsg* const arbiter = VexaDisplaySourceMsg::getInstance();
    arbiter->getCurrentSource(source);
    demand((source == VOD) == (shows[0] || shows[1]), "display",
           source == VOD ? "it is on VOD" : "it is on DTV");
    // The host's own request is refused while one plays.
    demand(arbiter->VBchangeDisplaySourceTo_DTV() == (shows[0] || shows[1] ? -1 : 0), "display",
           "the arbiter and the players disagree");
    return events[0].take() + events[1].take();
  }

  Process process;
  EventList events[2];
  std::unique_ptr<IMediaPlayer> players[2];
  VexaMediaPlayerHandle engines[2] = {};
  bool shows[2] = {false, false};
};

using TwoStep = Step<TwoPlayers>;

TwoStep play(int i) {
  return {text("play %d", i), [i](TwoPlayers& world) {
            if (world.players[i] == nullptr || world.events[i].over) {
              return std::string();
            }
            world.shows[i] = true;
            return std::to_string(world.players[i]->play());
          }};
}

TwoStep stop(int i) {
  return {text("stop %d", i), [i](TwoPlayers& world) {
            world.shows[i] = false;
            return std::to_string(world.players[i] != nullptr ? world.players[i]->stop(false) : 0);
          }};
}

TwoStep destroy(int i) {
  return {text("destroy %d", i), [i](TwoPlayers& world) {
            world.shows[i] = false;
            if (world.players[i] != nullptr) {
              world.players[i]->destroy(false);
            }
            world.events[i].over = true;
            return std::string();
          }};
}

TwoStep end(int i) {
  return {text("delete %d", i), [i](TwoPlayers& world) {
            world.shows[i] = false;
            world.players[i].reset();
            world.events[i].over = true;
            return std::string();
          }};
}

TwoStep host() {
  return {
      "VBchangeDisplaySourceTo_DTV", [](TwoPlayers&) {
        return std::to_string(VexaDisplaySourceMsg::getInstance()->VBchangeDisplaySourceTo_DTV());
      }};
}

std::vector<TwoStep> operations() {
  return {play(0), play(1), stop(0), stop(1), destroy(0), end(0), end(1), host()};
}

TwoStep finished(int i) {
  return {text("state(9) %d", i), [i](TwoPlayers& world) {
            sim::deliverState(world.engines[i], VEXA_MEDIA_PLAYER_STATE_FINISHED);
            return std::string();
          }};
}

Program twoProgram(const Script<TwoPlayers>& script) {
  return programOf<TwoPlayers>("display", script);
}

// Two operations in each of three states, while the media of both ends.
Group pairs() {
  Group group = {"display: pairs", {}};
  const struct {
    const char* name;
    int playing;
  } stages[] = {{"", 0}, {"one plays", 1}, {"both play", 2}};
  for (const auto& stage : stages) {
    for (const TwoStep& first : operations()) {
      for (const TwoStep& second : operations()) {
        group.programs.push_back(twoProgram({{first, second},
                                             {finished(0), finished(1)},
                                             [playing = stage.playing](TwoPlayers& world) {
                                               for (int i = 0; i < playing; ++i) {
                                                 play(i).run(world);
                                               }
                                             },
                                             stage.name}));
      }
    }
  }
  return group;
}

Group automatic() {
  Group group = {"display: an automatic engine", {}};
  const std::vector<std::vector<TwoStep>> programs = {
      {play(0), play(1), stop(0)},          {play(0), play(1), stop(0), stop(1)},
      {play(0), end(0), play(1)},           {play(0), play(1), end(0), host()},
      {play(0), host(), stop(0), host()},   {play(0), play(1), end(1), end(0)},
      {play(0), stop(0), play(0), play(1)}, {end(0), play(1), stop(1), end(1)}};
  for (const std::vector<TwoStep>& program : programs) {
    group.programs.push_back(
        twoProgram({program,
                    {},
                    [](TwoPlayers&) { sim::setBehaviour(sim::Behaviour::kAutomatic); },
                    "automatic"}));
  }
  return group;
}

}  // namespace

std::vector<Group> displayGroups() { return {pairs(), automatic()}; }

Group randomDisplayGroup(uint64_t seed, int count) {
  Group group = {"display: at random", {}};
  const std::vector<TwoStep> acts = operations();
  for (int i = 0; i < count; ++i) {
    std::mt19937_64 random(seed + static_cast<uint64_t>(i));
    Script<TwoPlayers> script;
    for (int steps = 0; steps < 6; ++steps) {
      script.browser.push_back(acts[random() % acts.size()]);
    }
    script.engine = {finished(static_cast<int>(random() % 2))};
    Program program = twoProgram(script);
    program.name +=
        text(" #%llu", static_cast<unsigned long long>(seed) + static_cast<unsigned>(i));
    group.programs.push_back(program);
  }
  return group;
}

}  // namespace explore
