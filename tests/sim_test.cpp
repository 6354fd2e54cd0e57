// The simulated platform itself: what it refuses, when it reports, and that it keeps nothing back.
#include "platform/sim/sim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <future>
#include <thread>

#include "base/logging.h"
#include "interface/drm_agent.h"
#include "platform/sim/sim_drm.h"
#include "platform/sim/sim_mse.h"
#include "tests/player_fixture.h"
#include "vexa_config.h"

namespace {

using sim::On;

// What one player's callbacks have received.
struct Received {
  std::vector<int> states;
  std::string text;  // states, "done" and "error", with blanks between them
  std::function<void()> on_loading;

  void add(const std::string& word) { text += (text.empty() ? "" : " ") + word; }
  std::thread::id thread;
  const VexaMediaPlayerTextCue_t* kept_record = nullptr;
  VexaMediaPlayerHandle engine = nullptr;
};

VexaMediaPlayerHandle create(Received* received) {
  VexaMediaPlayerHandle player = nullptr;
  EXPECT_EQ(vexa_media_player_create(&player), 0);
  VexaMediaPlayerCallbacks callbacks = {};
  callbacks.context = received;
  callbacks.state_changed = [](void* context, VexaMediaPlayerState_e state) {
    auto* to = static_cast<Received*>(context);
    to->states.push_back(state);
    to->add(std::to_string(state));
    if (state == VEXA_MEDIA_PLAYER_STATE_LOADING && to->on_loading) {
      to->on_loading();
    }
    to->thread = std::this_thread::get_id();
    if (to->engine != nullptr) {
      EXPECT_EQ(vexa_media_player_destroy(to->engine), 0);
    }
  };
  callbacks.seek_done = [](void* context) { static_cast<Received*>(context)->add("done"); };
  callbacks.error = [](void* context, VexaMediaError_e, VexaMediaSubError_e) {
    static_cast<Received*>(context)->add("error");
  };
  callbacks.meta_data = [](void*, VexaMediaPlayerMetaData_t*) {};
  callbacks.track_info_changed = [](void*, VexaMediaPlayerTrackType_e) {};
  EXPECT_EQ(vexa_media_player_register_callback(player, &callbacks), 0);
  memset(&callbacks, 0xFF, sizeof(callbacks));  // the engine has copied it
  return player;
}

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

TEST_F(Sim, ForbiddenCallsAreViolationsAndRefused) {
  Received received;
  VexaMediaPlayerHandle player = create(&received);
  VexaMediaPlayerHandle fresh = nullptr, gone = nullptr;
  vexa_media_player_create(&fresh);
  vexa_media_player_create(&gone);
  vexa_media_player_destroy(gone);
  const VexaMediaPlayerCallbacks callbacks = sim::callbacks(player);
  const VexaRect rect = {};
  VexaMediaPlayerTrackInfo_t dirty = {};
  dirty.reserved160[19] = 1;
  VexaMediaInitParam init = {nullptr, 0, 1, 0, "/tmp/output.log", 4, 2};
  int number = 0;
  const struct {
    const char* violation;
    std::function<int()> act;
  } cases[] = {
      {"stale.start(): stale", [&] { return vexa_media_player_start(gone); }},
      {"stale.pause(): stale", [&] { return vexa_media_player_pause(&number); }},
      {"p2.start(): before register", [&] { return vexa_media_player_start(fresh); }},
      {"p1.register_callback(): registered twice",
       [&] { return vexa_media_player_register_callback(player, &callbacks); }},
      {"p2.register_callback(): no record",
       [&] { return vexa_media_player_register_callback(fresh, nullptr); }},
      {"p1.set_volume(101)", [&] { return vexa_media_player_set_volume(player, 101); }},
      {"p1.set_volume(-1)", [&] { return vexa_media_player_set_volume(player, -1); }},
      {"p1.seek(-1)", [&] { return vexa_media_player_seek(player, -1); }},
      {"p1.seek(nan)", [&] { return vexa_media_player_seek(player, std::nan("")); }},
      {"p1.set_video_rect(0,0 0x0): last",
       [&] { return vexa_media_player_set_video_rect(player, &rect, 0); }},
      {"p1.set_device_config(\"deut\"",
       [&] { return vexa_media_player_set_device_config(player, "deut", 0, ""); }},
      {"p1.set_device_config(\"\", 2",
       [&] { return vexa_media_player_set_device_config(player, "", 2, ""); }},
      {"p1.enable_subtitle(2)", [&] { return vexa_media_player_enable_subtitle(player, 2); }},
      {"p1.set_proxy(null)", [&] { return vexa_media_player_set_proxy(player, nullptr); }},
      {"p1.get_track_info(1, 0): record",
       [&] {
         return vexa_media_player_get_track_info(player, VEXA_MEDIA_PLAYER_TRACK_VIDEO, 0, &dirty);
       }},
      {"p1.get_position(): null", [&] { return vexa_media_player_get_position(player, nullptr); }},
      {"p1.set_drm_system(1, \"\", 0)",
       [&] { return vexa_media_player_set_drm_system(player, 1, "", 0); }},
      {"media_init(null, \"/tmp/output.log\", 4, 2): reserved",
       [&] { return vexa_media_init(&init) == 0 ? 1 : 0; }},
      {"media_init: more than once",
       [&] {
         init.reserved3 = 0;
         return vexa_media_init(&init);
       }},
      {"vexa_media_player_sek: the contract",
       [&] { return sim::fail("vexa_media_player_sek"), 1; }},
  };
  for (const auto& c : cases) {
    EXPECT_NE(c.act(), 0) << c.violation;
    const std::vector<std::string> violations = sim::takeViolations();
    ASSERT_EQ(violations.size(), 1U) << c.violation;
    EXPECT_EQ(violations[0].rfind(c.violation, 0), 0U) << violations[0];
  }
  EXPECT_NE(vexa_media_player_start(nullptr), 0);
  EXPECT_NE(vexa_media_player_load(player, ""), 0);
  EXPECT_EQ(sim::takeViolations().size(), 0U) << "refused, but nobody's fault";
}

TEST_F(Sim, FatalViolationAborts) {
  EXPECT_DEATH(
      {
        sim::setFatal(true);
        vexa_media_player_start(reinterpret_cast<VexaMediaPlayerHandle>(0x10));
      },
      "platform contract violated: stale.start\\(\\): stale or unknown handle");
}

TEST_F(Sim, TwoThreadsInsideOnePlayerAreAViolation) {
  Received received;
  VexaMediaPlayerHandle player = create(&received);
  sim::onCall("vexa_media_player_pause", [player] {
    std::thread([player] { EXPECT_NE(vexa_media_player_start(player), 0); }).join();
  });
  EXPECT_EQ(vexa_media_player_pause(player), 0);
  ASSERT_EQ(sim::takeViolations().size(), 1U);
  EXPECT_EQ(vexa_media_player_start(player), 0);
}

TEST_F(Sim, FailuresAreCountedAndWriteNothing) {
  Received received;
  VexaMediaPlayerHandle player = create(&received);
  sim::setPosition(4);
  double seconds = 9;
  sim::fail("vexa_media_player_get_position", 2);
  EXPECT_NE(vexa_media_player_get_position(player, &seconds), 0);
  EXPECT_NE(vexa_media_player_get_position(player, &seconds), 0);
  EXPECT_EQ(seconds, 9);
  EXPECT_EQ(vexa_media_player_get_position(player, &seconds), 0);
  EXPECT_EQ(seconds, 4);
  sim::fail("vexa_mas_config_get_int");
  sim::setInt(sim::Store::kBrowser, "k", 3);
  int value = 7;
  EXPECT_NE(vexa_mas_config_get_int("k", &value), 0);
  sim::fail("vexa_mas_config_get_int", 0);
  EXPECT_NE(vexa_mas_config_get_int("other", &value), 0);
  EXPECT_NE(vexa_config_get_int("k", &value), 0) << "the stores are two";
  EXPECT_EQ(value, 7);
  EXPECT_EQ(vexa_mas_config_get_int("k", &value), 0);
  EXPECT_EQ(value, 3);
}

TEST_F(Sim, DispatcherDeliversInOrderFromOneThread) {
  Received received;
  VexaMediaPlayerHandle player = create(&received);
  for (const int state : {2, 4, 5}) {
    sim::deliverState(player, state, On::kDispatcher);
  }
  ASSERT_TRUE(sim::drain(player));
  EXPECT_EQ(received.states, (std::vector<int>{2, 4, 5}));
  EXPECT_NE(received.thread, std::this_thread::get_id());
  sim::deliverState(player, 6);
  EXPECT_EQ(received.thread, std::this_thread::get_id());
  EXPECT_EQ(sim::transcript().back(), "p1 <- state(6)");
}

// What an automatic player has reported, as "2 4 5 done 7", after each step of a case.
struct StateCase {
  const char* name;
  std::function<void(VexaMediaPlayerHandle)> act;
  const char* reports;
};

int drained(VexaMediaPlayerHandle player, int result) {
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(sim::drain(player));
  return result;
}

void loadAll(VexaMediaPlayerHandle p) { drained(p, vexa_media_player_load(p, "u")); }
void playAll(VexaMediaPlayerHandle p) {
  loadAll(p);
  drained(p, vexa_media_player_start(p));
}
const StateCase kStateCases[] = {
    {"start after load", playAll, "2 4 5"},
    {"seek while playing",
     [](auto p) {
       playAll(p);
       drained(p, vexa_media_player_seek(p, 5000));
     },
     "2 4 5 7 done 5"},
    {"seek while paused",
     [](auto p) {
       loadAll(p);
       drained(p, vexa_media_player_seek(p, 5000));
     },
     "2 4 7 done 6"},
    {"seek after the end holds",
     [](auto p) {
       playAll(p);
       sim::deliverState(p, VEXA_MEDIA_PLAYER_STATE_FINISHED);
       drained(p, vexa_media_player_seek(p, 5000));
     },
     "2 4 5 9 7 done 6"},
    {"start after the end",
     [](auto p) {
       playAll(p);
       sim::deliverState(p, VEXA_MEDIA_PLAYER_STATE_FINISHED);
       drained(p, vexa_media_player_start(p));
     },
     "2 4 5 9 5"},
    {"stop twice",
     [](auto p) {
       playAll(p);
       drained(p, vexa_media_player_stop(p));
       drained(p, vexa_media_player_stop(p));
     },
     "2 4 5 1"},
    {"start after stop loads again",
     [](auto p) {
       playAll(p);
       drained(p, vexa_media_player_stop(p));
       drained(p, vexa_media_player_start(p));
     },
     "2 4 5 1 2 4 5"},
    {"load without stop",
     [](auto p) {
       playAll(p);
       loadAll(p);
     },
     "2 4 5 2 4"},
    {"transport before load",
     [](auto p) {
       EXPECT_NE(vexa_media_player_start(p), 0);
       EXPECT_NE(vexa_media_player_pause(p), 0);
       EXPECT_NE(vexa_media_player_seek(p, 0), 0);
       EXPECT_NE(vexa_media_player_set_play_rate(p, 2), 0);
       drained(p, vexa_media_player_stop(p));
     },
     "1"},
    {"after an error only stop and load",
     [](auto p) {
       sim::setLoadError("u", VEXA_MEDIA_ERROR_NOT_FOUND);
       loadAll(p);
       EXPECT_NE(vexa_media_player_start(p), 0);
       EXPECT_NE(vexa_media_player_seek(p, 0), 0);
       drained(p, vexa_media_player_stop(p));
     },
     "2 error 1"},
    {"rate 0",
     [](auto p) {
       playAll(p);
       EXPECT_NE(vexa_media_player_set_play_rate(p, 0), 0);
     },
     "2 4 5"},
};

TEST_F(Sim, AutomaticPlayerFollowsTheStateTable) {
  for (const StateCase& c : kStateCases) {
    sim::reset();
    sim::setBehaviour(sim::Behaviour::kAutomatic);
    sim::setDuration(60);
    Received received;
    c.act(create(&received));
    EXPECT_EQ(received.text, c.reports) << c.name;
  }
}

// The first report of a load holds the dispatcher until the calls have been made.
TEST_F(Sim, CallsWhileLoadingTakeEffectWithTheMedia) {
  const struct {
    std::vector<int (*)(VexaMediaPlayerHandle)> calls;
    const char* reports;
  } cases[] = {
      {{vexa_media_player_start}, "2 4 5"},
      {{vexa_media_player_start, vexa_media_player_pause}, "2 4 6"},
      {{vexa_media_player_pause}, "2 4 6"},
      {{vexa_media_player_stop}, "2 1"},
      {{[](auto p) { return vexa_media_player_seek(p, 3000); }, vexa_media_player_start},
       "2 4 7 done 5"},
  };
  for (const auto& c : cases) {
    sim::reset();
    sim::setBehaviour(sim::Behaviour::kAutomatic);
    Received received;
    VexaMediaPlayerHandle player = create(&received);
    received.on_loading = [&] {
      for (const auto& call : c.calls) {
        EXPECT_EQ(call(player), 0);
      }
    };
    loadAll(player);
    EXPECT_EQ(received.text, c.reports);
  }
}

TEST_F(Sim, PlaybackAfterASeekFromTheEndEndsAgain) {
  struct Ends {
    std::promise<void> first, second;
    int count = 0;
  } ends;
  sim::setBehaviour(sim::Behaviour::kRealTime);
  sim::setDuration(0.05);
  VexaMediaPlayerHandle player = nullptr;
  ASSERT_EQ(vexa_media_player_create(&player), 0);
  VexaMediaPlayerCallbacks callbacks = {};
  callbacks.context = &ends;
  callbacks.state_changed = [](void* context, VexaMediaPlayerState_e state) {
    auto* const to = static_cast<Ends*>(context);
    if (state == VEXA_MEDIA_PLAYER_STATE_FINISHED) {
      (++to->count == 1 ? to->first : to->second).set_value();
    }
  };
  callbacks.seek_done = [](void*) {};
  callbacks.meta_data = [](void*, VexaMediaPlayerMetaData_t*) {};
  callbacks.track_info_changed = [](void*, VexaMediaPlayerTrackType_e) {};
  vexa_media_player_register_callback(player, &callbacks);
  playAll(player);
  ASSERT_EQ(ends.first.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  drained(player, vexa_media_player_seek(player, 20));
  drained(player, vexa_media_player_start(player));
  EXPECT_EQ(ends.second.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  vexa_media_player_destroy(player);
}

TEST_F(Sim, PositionIsKnownOnlyOfLoadedMedia) {
  Received received;
  VexaMediaPlayerHandle player = create(&received);
  sim::setBehaviour(sim::Behaviour::kAutomatic);
  sim::setDuration(60);
  double seconds = 0;
  playAll(player);
  drained(player, vexa_media_player_seek(player, 90000));
  EXPECT_EQ(vexa_media_player_get_position(player, &seconds), 0);
  EXPECT_EQ(seconds, 60) << "not beyond the end";
  drained(player, vexa_media_player_stop(player));
  EXPECT_NE(vexa_media_player_get_position(player, &seconds), 0);
}

TEST_F(Sim, MseQueueIsBoundedAndItsEndComesOnce) {
  static std::atomic<int> enough, ends;
  static std::promise<void> ended;
  enough = ends = 0;
  sim::setBehaviour(sim::Behaviour::kRealTime);
  VexaMsePlayerHandle player = nullptr;
  ASSERT_EQ(vexa_mse_player_create(&player), 0);
  VexaMsePlayerCallbacks callbacks = {};
  callbacks.context = player;
  callbacks.buffer_state = [](void*, VexaMsePlayerBufferState_e) { ++enough; };
  callbacks.end_of_stream = [](void*) {
    if (++ends == 1) {
      ended.set_value();
    }
  };
  vexa_mse_player_register_callback(player, &callbacks);
  const unsigned char byte = 1;
  VexaMseFrame frame = {};
  frame.type = VEXA_MSE_FRAME_VIDEO;
  frame.data = &byte;
  frame.size = 1;
  int taken = 0;
  for (; vexa_mse_player_append_frame(player, &frame) == 0; ++taken) {
    ASSERT_LT(taken, 1000);
    frame.timestamp += 100000000;
  }
  EXPECT_GE(taken, 100);
  double seconds = 0;
  EXPECT_EQ(vexa_mse_player_seek(player, 9900), 0);
  EXPECT_EQ(vexa_mse_player_append_frame(player, &frame), 0) << "a seek drops what is queued";
  EXPECT_EQ(vexa_mse_player_get_position(player, &seconds), 0);
  EXPECT_EQ(seconds, 9.9);
  vexa_mse_player_set_end_of_stream(player);
  vexa_mse_player_set_end_of_stream(player);
  vexa_mse_player_start(player);
  EXPECT_EQ(ended.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  ASSERT_TRUE(sim::drainMse(player));
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(enough, 1);
}

TEST_F(Sim, DestroyInsideAReportIsTheLastOne) {
  for (const On on : {On::kCaller, On::kDispatcher}) {
    Received received;
    VexaMediaPlayerHandle player = create(&received);
    received.engine = player;
    for (const int state : {2, 4, 5}) {
      sim::deliverState(player, state, on);
    }
    ASSERT_TRUE(sim::drain(player));
    EXPECT_TRUE(sim::players().empty());
    sim::reset();
    EXPECT_EQ(received.states, std::vector<int>{2});
  }
}

TEST_F(Sim, ResetEndsThePlayersOfEveryEngine) {
  VexaMediaPlayerHandle player = nullptr;
  VexaMsePlayerHandle mse_player = nullptr;
  ASSERT_EQ(vexa_media_player_create(&player), 0);
  ASSERT_EQ(vexa_mse_player_create(&mse_player), 0);
  vexa::IVmpDrmAgent::GetInstance()->Create();
  ASSERT_EQ(sim::drmSystems().size(), 1U);
  sim::reset();
  EXPECT_TRUE(sim::players().empty() && sim::msePlayers().empty() && sim::drmSystems().empty());
  vexa::IVmpDrmAgent::GetInstance()->Destroy();
  sim::takeViolations();  // its system is unknown by now
}

TEST_F(Sim, DestroyWaitsForTheReportInProgressWhoseCallsAreRefused) {
  static std::atomic<bool> ended;
  static std::atomic<int> result;
  ended = false;
  VexaMediaPlayerHandle player = nullptr;
  ASSERT_EQ(vexa_media_player_create(&player), 0);
  VexaMediaPlayerCallbacks callbacks = {};
  callbacks.context = player;
  callbacks.seek_done = [](void* context) {
    while (!sim::players().empty()) {
      std::this_thread::yield();
    }
    EXPECT_FALSE(ended);
    result = vexa_media_player_pause(context);
  };
  vexa_media_player_register_callback(player, &callbacks);
  std::thread reporter([player] { sim::deliverSeekDone(player); });
  while (sim::transcript().back() != "p1 <- seek_done()") {
    std::this_thread::yield();
  }
  vexa_media_player_destroy(player);
  ended = true;
  reporter.join();
  EXPECT_NE(result, 0);
}

// Under the address sanitizer reading a lent record is an error of its own; without it, the bytes
// are overwritten before the memory goes.
TEST_F(Sim, GuardedBytesAreOverwrittenAfterTheCallback) {
  Received received;
  VexaMediaPlayerHandle player = nullptr;
  ASSERT_EQ(vexa_media_player_create(&player), 0);
  static char lent[8];
  VexaMediaPlayerCallbacks callbacks = {};
  callbacks.context = &received;
  callbacks.add_text_cue = [](void*, VexaMediaPlayerTextCue_t* cue) {
    memcpy(lent, cue->data, cue->size);
    EXPECT_STREQ(cue->id, "id");
  };
  vexa_media_player_register_callback(player, &callbacks);
  char data[] = "cue";
  char id[] = "id";
  VexaMediaPlayerTextCue_t cue = {1, id, 2, 3, data, 3};
  sim::deliverTextCue(player, &cue, On::kDispatcher);
  memset(data, 'x', 3);  // queued or delivered, it is a copy
  memset(id, 'x', 2);
  ASSERT_TRUE(sim::drain(player));
  EXPECT_STREQ(lent, "cue");
}

TEST_F(Sim, BrowserLogKeepsItsLines) {
  sim::setMinLogLevel(2);
  EXPECT_EQ(logging::GetMinLogLevel(), 2);
  logging::LogMessage("a/b.cpp", 12, 0).stream() << "x" << 1;
  const std::vector<sim::BrowserLine> lines = sim::takeBrowserLog();
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0].file + lines[0].text, "a/b.cppx1");
  EXPECT_EQ(lines[0].line, 12);
}

}  // namespace
