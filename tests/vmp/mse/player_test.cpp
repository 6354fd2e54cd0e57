// The MSE player's own operations: construction, transport, window, and what it refuses.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>

#include "tests/vmp/browser_log_fixture.h"

namespace {

using vexa::IMediaPlayer;

struct MseRow {
  const char* name;
  std::function<void(MseFixture&)> stage;
  std::function<int(IMediaPlayer&)> act;
  std::string expected;
};

std::string values(const VexaRect& r) {
  return " x:" + std::to_string(r.x) + " y:" + std::to_string(r.y) + " w:" + std::to_string(r.w) +
         " h:" + std::to_string(r.h);
}

void runMse(const std::vector<MseRow>& rows) {
  for (const MseRow& row : rows) {
    SCOPED_TRACE(row.name);
    MseFixture fixture;
    if (row.stage) {
      row.stage(fixture);
    }
    EXPECT_EQ(fixture.run([&] { return row.act(*fixture.player); }), row.expected);
  }
}

std::function<void(MseFixture&)> failing(const char* function) {
  return [=](MseFixture&) { sim::fail(std::string("vexa_mse_player_") + function); };
}

// --- Life ---

TEST(MsePlayer, OtherLoadTypesCreateAnMsePlayerWithoutErrorCallback) {
  for (const int load_type : {1, 5, -1}) {
    PlayerFixture fixture;
    std::unique_ptr<IMediaPlayer> player(
        IMediaPlayer::create(7, static_cast<vexa::VexaLoadType>(load_type)));
    fixture.call(player.get(), "P");
    const VexaMsePlayerHandle engine = sim::msePlayers().at(0);
    fixture.call(engine, "E");
    EXPECT_EQ(fixture.take(),
              traced("VmpMseImpl", " construct",
                     "create() -> m1\nm1.register_callback()\n#construct success, vmp id:E\n"));
    EXPECT_EQ(player->getLoadType(), vexa::LOAD_TYPE_MSE);
    EXPECT_EQ(player->getPlayerId(),
              static_cast<int>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(player.get()))));
    const VexaMsePlayerCallbacks record = sim::mseCallbacks(engine);
    EXPECT_EQ(record.context, player.get());
    EXPECT_EQ(record.error, nullptr);
    EXPECT_TRUE(record.state_changed && record.first_frame_rendered && record.buffer_state &&
                record.end_of_stream);
    player.reset();
    EXPECT_EQ(fixture.take(),
              traced("~VmpMseImpl", " destruct", traced("destroy", "", "m1.destroy()\n")));
  }
}

TEST(MsePlayer, OperationsFailWithoutAnEnginePlayer) {
  PlayerFixture fixture;
  sim::fail("vexa_mse_player_create");
  std::unique_ptr<IMediaPlayer> player(IMediaPlayer::create(7, vexa::LOAD_TYPE_MSE));
  fixture.call(player.get(), "P");
  EXPECT_EQ(fixture.take(), traced("VmpMseImpl", " construct",
                                   "mse create() failed\n#create vmp mse player error!\n"));
  double position = 3;
  EXPECT_EQ(fixture.run([&] { return player->getCurrentPosition(&position); }),
            traced("getCurrentPosition", "") + "= -1");
  EXPECT_EQ(position, 3);
  EXPECT_EQ(
      fixture.run([&] { return player->setPlayRate(1000); }),
      traced("setPlayRate", " rate:1", "null.start() failed\n#call vexa_mse_player_start fail.\n") +
          "= -1");
  EXPECT_EQ(player->destroy(true), 0);
}

TEST(MsePlayer, DestroyEndsTheEnginePlayerOnceAndLaterUseFails) {
  MseFixture fixture;
  IMediaPlayer& player = *fixture.player;
  EXPECT_EQ(fixture.run([&] { return player.destroy(true); }),
            traced("destroy", "", "m1.destroy()\n") + "= 0");
  EXPECT_EQ(fixture.run([&] { return player.destroy(false); }), traced("destroy", "") + "= 0");
  double position = 0;
  const unsigned char byte = 0;
  const std::pair<const char*, int> results[] = {
      {"seek", player.seek(1)},
      {"stop", player.stop(false)},
      {"rate", player.setPlayRate(1000)},
      {"window", player.setVideoWindow({0, 0, 1, 1}, false)},
      {"position", player.getCurrentPosition(&position)},
      {"volume", fixture.sink->setAudioVolume(5)},
      {"audio", fixture.sink->setAudioParam(1, 1, 1)},
      {"video", fixture.sink->setVideoParam(1, 1, 1)},
      {"frame", fixture.sink->appendFrame(&byte, 1, 0, 0, nullptr)}};
  for (const auto& [name, result] : results) {
    EXPECT_EQ(result, -1) << name;
  }
  EXPECT_EQ(fixture.sink->appendFrame(nullptr, 0, 0, 0x80000000, nullptr), 0) << "a mark";
  EXPECT_EQ(fixture.take({"m1", "on", "stale"}), "");
}

// --- Slots, by calling through the raw tables ---

TEST(MsePlayer, TheSinkOperationsHaveSlotsInBothTables) {
  MseFixture fixture;
  const auto through = [&fixture](void* object, int slot, auto... arguments) {
    using Function = int (*)(void*, decltype(arguments)...);
    void** const table = *static_cast<void***>(object);
    Function function = nullptr;
    memcpy(&function, &table[slot], sizeof(function));
    fixture.take();
    const int result = function(object, arguments...);
    const std::string line = fixture.take();
    return line.substr(0, line.find(' ', 5)) + " " + std::to_string(result);
  };
  struct Face {
    const char* name;
    void* object;
    int open, flush, audio, video, codec, volume, hdr, append;
  };
  const Face faces[] = {{"player", fixture.player.get(), 28, 29, 30, 31, 32, 33, 34, 35},
                        {"sink", fixture.sink, 7, 8, 2, 3, 4, 9, 5, 6}};
  unsigned char bytes[4] = {};
  const unsigned char* const data = bytes;
  void* const none = nullptr;
  for (const Face& face : faces) {
    SCOPED_TRACE(face.name);
    EXPECT_EQ(through(face.object, face.open), "log {open} 0");
    EXPECT_EQ(through(face.object, face.flush, true), " 0");
    EXPECT_EQ(through(face.object, face.audio, 0, 1, 2), "log {setAudioParam} -1");
    EXPECT_EQ(through(face.object, face.video, 0, 1, 2), "log {setVideoParam} -1");
    EXPECT_EQ(through(face.object, face.codec, data, 4U, 1U), "log {setCodecData} 0");
    EXPECT_EQ(through(face.object, face.volume, 50), "log {setAudioVolume} 0");
    EXPECT_EQ(through(face.object, face.hdr, none), "log {setOpenHDRInfo} 0");
    EXPECT_EQ(through(face.object, face.append, data, 4U, 1U, 0U, none), "log {appendFrame} 0");
  }
}

// --- Transport ---

TEST(MsePlayer, SeekSendsWholeSecondsAndReportsTheRequestedPosition) {
  const auto seek = [](double seconds) { return [=](IMediaPlayer& p) { return p.seek(seconds); }; };
  const auto sent = [](const std::string& seconds, const std::string& milliseconds,
                       const std::string& reported = "") {
    return traced("seek", " seconds:" + seconds,
                  "m1.seek(" + milliseconds + ")\nonSeekComplete(" +
                      (reported.empty() ? seconds : reported) + ")\n") +
           "= 0";
  };
  runMse({
      {"a fraction is cut before it is multiplied", {}, seek(12.7), sent("12.7", "12000")},
      {"just below a second", {}, seek(0.999), sent("0.999", "0")},
      {"beyond 32 bits", {}, seek(5e6), sent("5e+06", "5000000000", "5000000")},
      {"before the start", {}, seek(-3), sent("-3", "0")},
      {"no number", {}, seek(std::nan("")), sent("nan", "0")},
      {"refused", failing("seek"), seek(2),
       traced("seek", " seconds:2", "m1.seek(2000) failed\n#call vexa_mse_player_seek fail.\n") +
           "= -1"},
      {"nobody listens", [](MseFixture& w) { w.player->setPlayerListener(nullptr); }, seek(2),
       traced("seek", " seconds:2", "m1.seek(2000)\n#NULL point\n") + "= 0"},
  });
}

TEST(MsePlayer, SetPlayRateActsOnChangesOnlyAndNeverRetries) {
  struct Step {
    int rate;
    const char* engine;  // what reaches it, " failed" for a refusal
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"start once, pause, start for each other rate",
       {{1000, "start()"},
        {1000, ""},
        {0, "pause()"},
        {0, ""},
        {1000, "start()"},
        {2000, "start()"}}},
      {"pausing first acts", {{0, "pause()"}}},
      {"the initial value is a rate like any other", {{-1, ""}, {-2, "start()"}}},
      {"a refused start stays stored", {{500, "start() failed"}, {500, ""}, {0, "pause() failed"}}},
  };
  for (const Case& c : cases) {
    MseFixture fixture;
    for (const Step& step : c.steps) {
      const std::string engine = step.engine;
      const bool refused = engine.find(" failed") != std::string::npos;
      for (const char* function : {"vexa_mse_player_start", "vexa_mse_player_pause"}) {
        sim::fail(function, refused ? 1 : 0);
      }
      std::string body = engine.empty() ? "" : "m1." + engine + "\n";
      if (refused) {
        body += "#call vexa_mse_player_" + engine.substr(0, 5) + " fail.\n";
      }
      std::ostringstream rate;
      rate << " rate:" << step.rate / 1000.0;
      EXPECT_EQ(fixture.run([&] { return fixture.player->setPlayRate(step.rate); }),
                traced("setPlayRate", rate.str(), body) + (refused ? "= -1" : "= 0"))
          << c.name;
    }
  }
}

TEST(MsePlayer, StopVolumeAndParameters) {
  const auto set = [](int type) {
    return [=](IMediaPlayer& p) { return p.setParam(static_cast<vexa::ParamType>(type), "x", 1); };
  };
  const auto get = [](int type) {
    return [=](IMediaPlayer& p) {
      double value = 7;
      unsigned int size = 8;
      const int result = p.getParam(static_cast<vexa::ParamType>(type), &value, &size);
      return value == 7 && size == 8 ? result : 99;
    };
  };
  const auto volume = [](int percent) {
    return [=](IMediaPlayer& p) { return p.attachMSEDataSink()->setAudioVolume(percent); };
  };
  const auto stop = [](IMediaPlayer& p) { return p.stop(true); };
  runMse({
      {"stop", {}, stop, traced("stop", "", "m1.stop()\n") + "= 0"},
      {"stop refused", failing("stop"), stop,
       traced("stop", "", "m1.stop() failed\n#call vexa_mse_player_stop fail.\n") + "= -1"},
      {"volume",
       {},
       volume(100),
       traced("setAudioVolume", "", "#volume:100\nm1.set_volume(100)\n") + "= 0"},
      {"volume refused", failing("set_volume"), volume(0),
       traced("setAudioVolume", "",
              "#volume:0\nm1.set_volume(0) failed\n#call vexa_mse_player_set_volume fail.\n") +
           "= -1"},
      {"set", {}, set(13), traced("setParam", "", "#[it's not really set] type:13\n") + "= 0"},
      {"set unknown",
       {},
       set(-5),
       traced("setParam", "", "#[it's not really set] type:-5\n") + "= 0"},
      {"get", {}, get(6), traced("getParam", "", "#[it's not really get] type:6\n") + "= -1"},
  });
}

TEST(MsePlayer, PositionIsTheEnginesAndKeptOnFailure) {
  MseFixture fixture;
  double seconds = 3;
  const auto get = [&] { return fixture.player->getCurrentPosition(&seconds); };
  EXPECT_EQ(fixture.run(get),
            traced("getCurrentPosition", "",
                   "m1.get_position() failed\n#call vexa_mse_player_get_position fail.\n") +
                "= -1");
  EXPECT_EQ(seconds, 3);
  sim::setPosition(12.25);
  EXPECT_EQ(fixture.run(get), traced("getCurrentPosition", "", "m1.get_position()\n") + "= 0");
  EXPECT_EQ(seconds, 12.25);
  EXPECT_EQ(fixture.player->getCurrentPosition(nullptr), -1);
}

TEST(MsePlayer, UnsupportedOperationsAreRefusedWithoutATrace) {
  MseFixture fixture;
  IMediaPlayer& p = *fixture.player;
  unsigned int width = 1, height = 2;
  double duration = 3;
  const std::pair<const char*, int> refused[] = {
      {"load", p.load("x")},
      {"play", p.play()},
      {"pause", p.pause()},
      {"getVideoSize", p.getVideoSize(&width, &height)},
      {"getDuration", p.getDuration(&duration)},
      {"setVolume", p.setVolume(5)},
      {"getTrackCount", p.getTrackCount(vexa::TRACK_TYPE_AUDIO, &width)},
      {"getTrackByIndex", p.getTrackByIndex(vexa::TRACK_TYPE_AUDIO, 0, &duration)},
      {"selectTrack", p.selectTrack(vexa::TRACK_TYPE_AUDIO, 0)},
      {"unselectTrack", p.unselectTrack(vexa::TRACK_TYPE_AUDIO, 0)},
      {"extensionOperation2", p.extensionOperation2()}};
  for (const auto& [name, result] : refused) {
    EXPECT_EQ(result, -3) << name;
  }
  EXPECT_EQ(p.setDrmSystem(5, "session"), -1);
  EXPECT_EQ(p.extensionOperation1(), -1);
  EXPECT_EQ(fixture.sink->flush(true), 0);
  EXPECT_TRUE(width == 1 && height == 2 && duration == 3) << "an out-parameter was written";
  EXPECT_EQ(fixture.take(), "");
}

// --- Window ---

TEST(MsePlayer, WindowIsClippedAtTheOriginAndKeptHalfClippedWhenRefused) {
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr int kMax = std::numeric_limits<int>::max();
  struct Case {
    const char* name;
    VexaRect requested, kept;
    std::string body;
    int result;
  };
  const auto adjusted = [](const std::string& values) {
    return "#x or y is native, do adjust: " + values + "\n";
  };
  const std::string bad_x =
      "#x is negative and w is less than the absolute value of x, its invalid\n";
  const std::string bad_y =
      "#y is negative and h is less than the absolute value of y, its invalid\n";
  const Case cases[] = {
      {"inside", {10, 20, 30, 40}, {10, 20, 30, 40}, "m1.set_video_rect(10,20 30x40)\n", 0},
      {"hidden", {0, 0, 0, 0}, {0, 0, 0, 0}, "m1.set_video_rect(0,0 0x0)\n", 0},
      {"left of the screen",
       {-100, 0, 300, 200},
       {0, 0, 200, 200},
       adjusted("x=0, y=0, w=200, h=200") + "m1.set_video_rect(0,0 200x200)\n",
       0},
      {"above it",
       {10, -30, 100, 50},
       {10, 0, 100, 20},
       adjusted("x=10, y=0, w=100, h=20") + "m1.set_video_rect(10,0 100x20)\n",
       0},
      {"one column is left",
       {-100, 0, 101, 1},
       {0, 0, 1, 1},
       adjusted("x=0, y=0, w=1, h=1") + "m1.set_video_rect(0,0 1x1)\n",
       0},
      {"none is left", {-100, 0, 100, 200}, {-100, 0, 100, 200}, bad_x, -1},
      {"x goes, then y is refused", {-50, -20, 100, 20}, {0, -20, 50, 20}, bad_y, -1},
      {"negative width", {-5, 0, -9, 3}, {-5, 0, -9, 3}, bad_x, -1},
      {"the smallest number", {kMin, kMin, kMax, kMax}, {kMin, kMin, kMax, kMax}, bad_x, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MseFixture fixture;
    EXPECT_EQ(
        fixture.run([&] { return fixture.player->setVideoWindow(c.requested, true); }),
        traced("setVideoWindow", values(c.requested), c.body) + "= " + std::to_string(c.result));
    VexaRect got = {9, 9, 9, 9};
    EXPECT_EQ(fixture.run([&] { return fixture.player->getVideoWindow(&got); }),
              traced("getVideoWindow", values(c.kept)) + "= 0");
    EXPECT_EQ(memcmp(&got, &c.kept, sizeof(got)), 0);
  }
}

TEST(MsePlayer, WindowThatTheEngineRefusesIsKept) {
  MseFixture fixture;
  sim::fail("vexa_mse_player_set_video_rect");
  EXPECT_EQ(fixture.run([&] {
    return fixture.player->setVideoWindow({1, 2, 3, 4}, false);
  }),
            traced("setVideoWindow", " x:1 y:2 w:3 h:4",
                   "m1.set_video_rect(1,2 3x4) failed\n"
                   "#call vexa_mse_player_set_video_rect fail.\n") +
                "= -1");
  VexaRect got = {};
  fixture.player->getVideoWindow(&got);
  EXPECT_EQ(got.w, 3);
  EXPECT_EQ(fixture.player->getVideoWindow(nullptr), -1);
}

TEST(MsePlayer, DisabledBrowserLogChangesNothingElse) {
  MseFixture fixture;
  sim::setMinLogLevel(1);
  EXPECT_EQ(fixture.run([&] { return fixture.player->seek(2.5); }),
            "m1.seek(2000)\nonSeekComplete(2.5)\n= 0");
  EXPECT_EQ(fixture.run([&] {
    return fixture.player->setVideoWindow({-9, 0, 9, 9}, false);
  }),
            "= -1");
}

}  // namespace
