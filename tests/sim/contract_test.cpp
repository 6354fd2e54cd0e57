// The simulated platform: what it refuses, who delivers its reports, and that it keeps nothing
// back.
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "base/logging.h"
#include "interface/drm_agent.h"
#include "platform/sim/sim_drm.h"
#include "platform/sim/sim_mse.h"
#include "tests/sim/sim_fixture.h"
#include "vexa_config.h"

namespace {

using sim::On;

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
