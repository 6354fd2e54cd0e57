// The simulated platform that reports by itself: what comes of each call.
#include <atomic>
#include <chrono>
#include <future>

#include "platform/sim/sim_mse.h"
#include "tests/sim/sim_fixture.h"

namespace {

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

}  // namespace
