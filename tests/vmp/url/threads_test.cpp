#include <atomic>
#include <cmath>
#include <thread>

#include "log/media_log_macros.h"
#include "tests/player_fixture.h"
#include "vmp/url/video_geometry.h"

namespace {

using vexa::IMediaPlayer;

// Everything an engine reports, from a thread of its own. The simulated platform takes no lock that
// a call takes too, so that a thread sanitizer sees the library's own order only.
void reportAll(VexaMediaPlayerHandle engine, int round) {
  const VexaMediaPlayerMetaData_t duration = {1, 50.0 + round % 7, 0, 0, 0};
  const VexaMediaPlayerMetaData_t size = {2, 0, 720 + round % 5, 576, 1.0};
  const VexaMediaPlayerTextCueTrack_t track = {1, 2, "i", "l", "b", "m", "d"};
  const VexaMediaPlayerTextCue_t cue = {1, "i", 2, 3, "c", 1};
  sim::deliverState(engine, 1 + round % 10);
  sim::deliverMetaData(engine, &duration);
  sim::deliverMetaData(engine, &size);
  sim::deliverSeekDone(engine);
  sim::deliverRate(engine, 1.0);
  sim::deliverError(engine, 1, 0);
  sim::deliverTrackInfo(engine, 2);
  sim::deliverTextCueTrack(engine, &track);
  sim::deliverTextCue(engine, &cue);
  sim::deliverRemoveTextCueTrack(engine, 1);
  sim::deliverDrmInitData(engine, 1, "abc", 3, 4);
}

void operateAll(IMediaPlayer& player, Listener& listener, int round) {
  double seconds = 0;
  double range[2];
  unsigned int width = 0, height = 0;
  int32_t loop = 1 + round % 3;
  VexaRect rect = {round, round, 1280, 720};
  vexa::VexaAudioTrackInfo audio;
  player.setPlayerListener(round % 3 == 0 ? nullptr : &listener);
  player.setVideoWindow(rect, false);
  player.getVideoWindow(&rect);
  player.getVideoSize(&width, &height);
  player.load("http://a/b");
  player.play();
  player.seek(round % 100);
  player.getCurrentPosition(&seconds);
  player.getDuration(&seconds);
  player.setPlayRate(round);
  player.setVolume(round % 101);
  player.setParam(vexa::E_PARAM_TYPE_LOOP_COUNT, &loop, sizeof(loop));
  player.getParam(vexa::E_PARAM_TYPE_BUFFERED, range, &width);
  player.getTrackCount(vexa::TRACK_TYPE_AUDIO, &width);
  player.getTrackByIndex(vexa::TRACK_TYPE_AUDIO, 0, &audio);
  player.selectTrack(vexa::TRACK_TYPE_VIDEO, 0);
  player.unselectTrack(vexa::TRACK_TYPE_VIDEO, -1);
  player.setDrmSystem(5, "session");
  player.pause();
  player.stop(false);
}

class Race : public testing::TestWithParam<int> {};

TEST_P(Race, ReportsRunConcurrentlyWithEveryOperationAndDestroy) {
  PlayerFixture fixture;
  vexa::media_log_threshold = GetParam();
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  sim::setDuration(60);
  sim::setBuffered(0, 1);
  std::atomic<int> events{0};
  std::atomic<bool> over{false};
  std::atomic<int> events_after_end{0};
  fixture.listener.hook = [&](const std::string&) {
    ++events;
    if (over) {
      ++events_after_end;
    }
  };
  for (int lives = 0; lives < 4; ++lives) {
    over = false;
    IMediaPlayer& player = fixture.withPlayer();
    sim::setRecording(false);
    const VexaMediaPlayerHandle engine = fixture.engine();
    std::atomic<bool> stop{false};
    std::thread reporter([&] {
      for (int round = 0; !stop; ++round) {
        reportAll(engine, round);
      }
    });
    for (int round = 0; round < 200; ++round) {
      operateAll(player, fixture.listener, round);
    }
    player.setPlayerListener(&fixture.listener);
    player.destroy(false);
    over = true;
    operateAll(player, fixture.listener, 1);
    fixture.player.reset();
    stop = true;
    reporter.join();
  }
  testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  EXPECT_GT(events, 0);
  EXPECT_EQ(events_after_end, 0);
}

INSTANTIATE_TEST_SUITE_P(SilentAndLogging, Race, testing::Values(0, 3));

TEST(VideoGeometry, ReadersSeeWindowAndSizeWhole) {
  vexa::VideoGeometry geometry;
  std::atomic<bool> stop{false};
  std::thread browser([&] {
    for (int i = 0; !stop; ++i) {
      geometry.setWindow({i, i, i, i});
    }
  });
  std::thread engine([&] {
    for (uint32_t i = 0; !stop; ++i) {
      geometry.setSize(i, i);
    }
  });
  int torn = 0;
  for (int i = 0; i < 50000; ++i) {
    const vexa::VideoGeometry::Values values = geometry.values();
    const VexaRect& r = values.window;
    torn += r.x == r.y && r.y == r.w && r.w == r.h && values.width == values.height ? 0 : 1;
  }
  stop = true;
  browser.join();
  engine.join();
  EXPECT_EQ(torn, 0);
}

// The page moves the element while the engine reports a size: whoever is last, what stays on screen
// fits both.
TEST(VmpThreads, TheLastRectangleFitsTheLastWindowAndTheLastSize) {
  PlayerFixture fixture;
  IMediaPlayer& player = fixture.withPlayer();
  vexa::media_log_threshold = 0;
  const VexaMediaPlayerMetaData_t wide = {2, 0, 1920, 1080, 1.0};
  const VexaMediaPlayerMetaData_t narrow = {2, 0, 720, 576, 1.0};
  for (int i = 0; i < 300; ++i) {
    player.setVideoWindow({9, 9, 640, 360}, false);
    sim::deliverMetaData(fixture.engine(), &wide);
    fixture.take();
    sim::deliverMetaData(fixture.engine(), &narrow, sim::On::kDispatcher);
    player.setVideoWindow({0, 0, 1280, 720}, false);
    ASSERT_TRUE(sim::drain(fixture.engine()));
    const std::string sent = fixture.take({"p1.set_video_rect"});
    const std::string last = "p1.set_video_rect(190,0 900x720)\n";
    ASSERT_EQ(sent.substr(sent.size() - std::min(sent.size(), last.size())), last) << sent;
  }
}

TEST(VmpThreads, WindowThatChangesWhileItIsSentIsSentAgain) {
  const struct {
    VexaRect window;
    const char* sent;
  } cases[] = {{{1, 0, 8, 6}, "1,0 8x6"},
               {{0, 1, 8, 6}, "0,1 8x6"},
               {{0, 0, 9, 6}, "0,0 9x6"},
               {{0, 0, 8, 7}, "0,0 8x7"}};
  for (const auto& c : cases) {
    PlayerFixture fixture;
    IMediaPlayer& player = fixture.withPlayer();
    sim::onCall("vexa_media_player_set_video_rect",
                [&] { std::thread([&] { player.setVideoWindow(c.window, false); }).join(); });
    player.setVideoWindow({0, 0, 8, 6}, false);
    const std::string call = std::string("p1.set_video_rect(") + c.sent + ")";
    EXPECT_EQ(fixture.take({"p1."}),
              "p1.set_video_rect(0,0 8x6)\n" + call + " failed\n" + call + "\n");
    EXPECT_EQ(sim::takeViolations().size(), 1U) << "this engine takes one call at a time";
  }
}

TEST(VmpThreads, SizeThatIsReportedWhileTheWindowIsSentIsFittedInTheEnd) {
  PlayerFixture fixture;
  IMediaPlayer& player = fixture.withPlayer();
  const VexaMediaPlayerMetaData_t size = {VEXA_MEDIA_PLAYER_META_DATA_VIDEO_SIZE, 0, 720, 576, 1.0};
  sim::onCall("vexa_media_player_set_video_rect", [&] {
    sim::fail("vexa_media_player_set_video_rect", 1);  // what the report sends does not arrive
    std::thread([&] { sim::deliverMetaData(fixture.engine(), &size); }).join();
  });
  EXPECT_EQ(player.setVideoWindow({0, 0, 1280, 720}, false), 0);
  EXPECT_EQ(fixture.take({"p1.set"}),
            "p1.set_video_rect(0,0 1280x720)\np1.set_video_rect(190,0 900x720) failed\n"
            "p1.set_video_rect(190,0 900x720)\n");
  sim::takeViolations();  // this engine takes one call at a time
}

// The engine's thread reports the end while the caller is still inside the engine.
void doneMeanwhile(VexaMediaPlayerHandle engine) {
  sim::onCall("vexa_media_player_seek",
              [engine] { std::thread([engine] { sim::deliverSeekDone(engine); }).join(); });
}

TEST(VmpThreads, SeekEndInsideItsCallLeavesThePositionFree) {
  PlayerFixture fixture;
  IMediaPlayer& player = fixture.withPlayer();
  sim::setPosition(0.5);
  for (const bool at_once : {true, false, true}) {
    if (at_once) {
      doneMeanwhile(fixture.engine());
    }
    player.seek(7);
    if (!at_once) {
      sim::deliverSeekDone(fixture.engine());
    }
    double shown = 0;
    EXPECT_EQ(player.getCurrentPosition(&shown), 0);
    EXPECT_EQ(shown, 0.5) << at_once;
  }
}

// Inside the engine's own call: what the position reads as depends on the call's result.
TEST(VmpThreads, SeekEndInsideItsCallReportsTheTargetOnlyWhenAccepted) {
  PlayerFixture fixture;
  IMediaPlayer& player = fixture.withPlayer();
  sim::setPosition(0.5);
  sim::onCall("vexa_media_player_seek", [&] { sim::deliverSeekDone(fixture.engine()); });
  EXPECT_EQ(player.seek(7), 0);
  EXPECT_EQ(fixture.take({"on"}), "onSeekComplete(7)\n");
  sim::onCall("vexa_media_player_seek", [&] { sim::deliverSeekDone(fixture.engine()); });
  sim::fail("vexa_media_player_seek", 1);
  EXPECT_EQ(player.seek(9), -1);
  EXPECT_EQ(fixture.take({"on"}), "onSeekComplete(0.5)\n");
  double shown = 0;
  EXPECT_EQ(player.getCurrentPosition(&shown), 0);
  EXPECT_EQ(shown, 0.5);
  VexaMediaPlayerMetaData_t duration = {VEXA_MEDIA_PLAYER_META_DATA_DURATION, 5.0, 0, 0, 0.0};
  sim::deliverMetaData(fixture.engine(), &duration);
  doneMeanwhile(fixture.engine());
  EXPECT_EQ(player.seek(8), 0);
  EXPECT_EQ(fixture.take({"onSeek"}), "onSeekComplete(8)\n") << "as requested, not as clamped";
}

TEST(VmpThreads, SeekInsideSeekCompleteStaysPending) {
  PlayerFixture fixture;
  IMediaPlayer& player = fixture.withPlayer();
  sim::setPosition(0.5);
  fixture.listener.hook = [&](const std::string&) {
    fixture.listener.hook = nullptr;
    EXPECT_EQ(player.seek(9), 0);
  };
  player.seek(1);
  sim::deliverSeekDone(fixture.engine());
  double shown = 0;
  EXPECT_EQ(player.getCurrentPosition(&shown), 0);
  EXPECT_EQ(shown, 9);
  sim::deliverSeekDone(fixture.engine());
  EXPECT_EQ(player.getCurrentPosition(&shown), 0);
  EXPECT_EQ(shown, 0.5);
}

TEST(VmpThreads, EndOfAnEarlierSeekLeavesTheNewOnePending) {
  PlayerFixture fixture;
  IMediaPlayer& player = fixture.withPlayer();
  player.seek(1);
  doneMeanwhile(fixture.engine());
  player.seek(2);
  double shown = 0;
  EXPECT_EQ(player.getCurrentPosition(&shown), 0);
  EXPECT_EQ(shown, 2);
  sim::deliverSeekDone(fixture.engine());
  EXPECT_EQ(player.getCurrentPosition(&shown), -1) << "the engine is called again";
}

// Relaxed, so that nothing but the library itself orders the two threads.
TEST(VmpThreads, SeekDuringTheReportOfTheEarlierOne) {
  PlayerFixture fixture;
  IMediaPlayer& player = fixture.withPlayer();
  player.seek(1);
  sim::setRecording(false);
  std::atomic<int> step{0};
  const auto await = [&step](int value) {
    while (step.load(std::memory_order_relaxed) < value) {
      std::this_thread::yield();
    }
  };
  fixture.listener.hook = [&](const std::string&) {
    step.store(1, std::memory_order_relaxed);
    await(2);
  };
  std::thread engine([&] { sim::deliverSeekDone(fixture.engine()); });
  await(1);
  EXPECT_EQ(player.seek(2), 0);
  step.store(2, std::memory_order_relaxed);
  engine.join();
}

}  // namespace
