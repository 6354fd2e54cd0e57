#include <cmath>
#include <limits>

#include "tests/player_fixture.h"

namespace {

using vexa::IMediaPlayer;

VexaMediaPlayerMetaData_t durationOf(double seconds) {
  VexaMediaPlayerMetaData_t data = {};
  data.type = VEXA_MEDIA_PLAYER_META_DATA_DURATION;
  data.duration = seconds;
  return data;
}

VexaMediaPlayerMetaData_t sizeOf(int width, int height, double ratio) {
  return {VEXA_MEDIA_PLAYER_META_DATA_VIDEO_SIZE, 0.25, width, height, ratio};
}

// What the library does about one report, in a fixture of its own.
std::string report(const std::function<void(PlayerFixture&)>& deliver) {
  PlayerFixture fixture;
  fixture.withPlayer();
  deliver(fixture);
  const std::string text = fixture.take();
  return text.substr(text.find('\n') + 1);  // after the engine's own line
}

TEST(VmpEvents, StatesWithAnEventOfTheirOwn) {
  const auto state = [](int value) {
    return report([value](PlayerFixture& w) { sim::deliverState(w.engine(), value); });
  };
  const std::string cb = "VexaMediaPlayerState_eChangeCb: ";
  const std::string leave = "3 " + cb + "VexaMediaPlayerState_eChangeCb Leave\n";
  const std::string last = "2 P.NotifyCurrentPlayState: last state:NULL, current state:";
  EXPECT_EQ(state(4), "2 " + cb + "state:4\n" + last + "LOADED\nonPlayStateChanged(3, 0)\n2 " + cb +
                          "state:LOADED. call onLoaded\nonLoaded()\n" + leave);
  EXPECT_EQ(state(5), "2 " + cb + "state:5\n" + last + "PLAYING\nonPlayStateChanged(5, 0)\n2 " +
                          cb + "PLAYING\n2 " + cb +
                          "state:PLAYING. call onFirstFrameRendered\nonFirstFrameRendered()\n" +
                          leave);
  EXPECT_EQ(state(9), "2 " + cb + "state:9\n" + last + "COMPLETED\nonPlayStateChanged(8, 0)\n2 " +
                          cb + "state:FINISHED. call onPlayComplete\nonPlayComplete()\n" + leave);
}

TEST(VmpEvents, StatesWithoutAnEventOfTheirOwn) {
  const struct {
    int state;
    const char *text, *event;
  } cases[] = {{1, "STOPPED", "9"}, {2, "LOADING", "2"}, {3, "BUFFERING", "7"},
               {6, "PAUSED", "4"},  {7, "SEEKING", "6"}, {10, "ERROR", "10"}};
  for (const auto& c : cases) {
    EXPECT_EQ(report([&c](PlayerFixture& w) { sim::deliverState(w.engine(), c.state); }),
              "2 VexaMediaPlayerState_eChangeCb: state:" + std::to_string(c.state) +
                  "\n2 P.NotifyCurrentPlayState: last state:NULL, current state:" + c.text +
                  "\nonPlayStateChanged(" + c.event +
                  ", 0)\n3 VexaMediaPlayerState_eChangeCb: VexaMediaPlayerState_eChangeCb Leave\n");
  }
  for (const int unknown : {8, 0, 11, -1, INT32_MIN, INT32_MAX}) {
    const std::string number = std::to_string(unknown);
    EXPECT_EQ(report([unknown](PlayerFixture& w) { sim::deliverState(w.engine(), unknown); }),
              "2 VexaMediaPlayerState_eChangeCb: state:" + number +
                  "\n2 VexaMediaPlayerState_eChangeCb: VexaMediaPlayerState_e:" + number +
                  " is invalid!\n"
                  "3 VexaMediaPlayerState_eChangeCb: VexaMediaPlayerState_eChangeCb Leave\n");
  }
}

TEST(VmpEvents, RepeatedStatesAreSuppressedAndTheFirstFrameIsReportedOnce) {
  PlayerFixture fixture;
  fixture.withPlayer();
  for (const int state : {2, 2, 8, 5, 5, 6, 5, 1, 4, 4, 5}) {
    sim::deliverState(fixture.engine(), state);
  }
  EXPECT_EQ(fixture.take({"on"}),
            "onPlayStateChanged(2, 0)\nonPlayStateChanged(5, 2)\nonFirstFrameRendered()\n"
            "onPlayStateChanged(4, 5)\nonPlayStateChanged(5, 4)\nonPlayStateChanged(9, 5)\n"
            "onPlayStateChanged(3, 9)\nonLoaded()\nonLoaded()\nonPlayStateChanged(5, 3)\n");
  sim::deliverState(fixture.engine(), 5);
  EXPECT_EQ(fixture.take({"2 P."}),
            "2 P.NotifyCurrentPlayState: last state:PLAYING, current state:PLAYING\n");
}

TEST(VmpEvents, ErrorReportsTheErrorStateAndThenTheBrowsersCode) {
  EXPECT_EQ(report([](PlayerFixture& w) { sim::deliverError(w.engine(), 3, 2); }),
            "2 VmpErrorCb: context:P error:3, sub_err:2\n"
            "2 P.NotifyCurrentPlayState: last state:NULL, current state:ERROR\n"
            "onPlayStateChanged(10, 0)\nonError(4, 1, 0)\n3 VmpErrorCb: VmpErrorCb Leave\n");
  const struct {
    int error, sub_error;
    const char* event;
  } cases[] = {{1, 0, "1, 0"},  {2, 1, "0, 0"},  {4, 2, "6, 1"},        {5, 3, "6, 0"},
               {6, -2, "6, 0"}, {7, 0, "3, 0"},  {8, 0, "0, 0"},        {0, 2, "0, 1"},
               {9, 0, "0, 0"},  {-1, 0, "0, 0"}, {INT32_MIN, 0, "0, 0"}};
  for (const auto& c : cases) {
    PlayerFixture fixture;
    fixture.withPlayer();
    sim::deliverState(fixture.engine(), 10);
    sim::deliverError(fixture.engine(), c.error, c.sub_error);
    EXPECT_EQ(fixture.take({"on"}),
              std::string("onPlayStateChanged(10, 0)\nonError(") + c.event + ", 0)\n");
  }
}

TEST(VmpEvents, SeekEndReportsTheTargetBeforeThePositionIsTheEnginesAgain) {
  PlayerFixture fixture;
  IMediaPlayer& player = fixture.withPlayer();
  const VexaMediaPlayerMetaData_t duration = durationOf(100);
  sim::deliverMetaData(fixture.engine(), &duration);
  sim::setPosition(7);
  player.seek(120);
  double inside = 0;
  fixture.listener.hook = [&](const std::string&) { player.getCurrentPosition(&inside); };
  fixture.take();
  sim::deliverSeekDone(fixture.engine());
  EXPECT_EQ(inside, 120);
  EXPECT_EQ(fixture.take(),
            "p1 <- seek_done()\n2 vexa_media_player_seekDoneCb: context:P\n"
            "2 vexa_media_player_seekDoneCb: pos:120.000000\nonSeekComplete(120)\n"
            "3 vexa_media_player_seekDoneCb: vexa_media_player_seekDoneCb Leave\n");
  sim::deliverSeekDone(fixture.engine());
  EXPECT_EQ(inside, 7) << "an end without a seek reads the engine";
}

TEST(VmpEvents, RatesArriveInThousandths) {
  const struct {
    double rate;
    const char* event;
  } cases[] = {{2.0, "2000"},       {-0.5, "-500"},          {0.0019, "1"},
               {-0.0019, "-1"},     {1e10, "2147483647"},    {-1e10, "-2147483648"},
               {std::nan(""), "0"}, {INFINITY, "2147483647"}};
  for (const auto& c : cases) {
    char text[400];
    snprintf(text, sizeof(text),
             "2 vexa_media_player_startRateChangeCb: context:P playrate:%f\n"
             "onPlayerEvent(12, %s, 0, )\n"
             "3 vexa_media_player_startRateChangeCb: vexa_media_player_startRateChangeCb Leave\n",
             c.rate, c.event);
    EXPECT_EQ(report([&c](PlayerFixture& w) { sim::deliverRate(w.engine(), c.rate); }), text);
  }
}

TEST(VmpEvents, DurationIsReportedByTwoEvents) {
  const VexaMediaPlayerMetaData_t duration = durationOf(62.5);
  EXPECT_EQ(report([&](PlayerFixture& w) { sim::deliverMetaData(w.engine(), &duration); }),
            "3 VexaMediaPlayerMetaData_tCb: context(P)\nonDurationChanged(62.5)\n"
            "onPlayerEvent(1, 0, 0, {\\n\\t\"end\" : 62.5,\\n\\t\"start\" : 0.0\\n}\\n)\n"
            "3 VexaMediaPlayerMetaData_tCb: VexaMediaPlayerMetaData_tCb Leave\n");
}

TEST(VmpEvents, SizeIsStretchedByThePixelAspectRatio) {
  const auto size = [](int width, int height, double ratio) {
    return report([=](PlayerFixture& w) {
      const VexaMediaPlayerMetaData_t data = sizeOf(width, height, ratio);
      sim::deliverMetaData(w.engine(), &data);
      unsigned int out_width = 0, out_height = 0;
      EXPECT_EQ(w.player->getVideoSize(&out_width, &out_height), 0);
      sim::note("stored " + std::to_string(out_width) + ", " + std::to_string(out_height));
    });
  };
  EXPECT_EQ(size(720, 576, 1.4222),
            "3 VexaMediaPlayerMetaData_tCb: context(P)\n"
            "2 VexaMediaPlayerMetaData_tCb: size:1023-576 duration:0.250000\n"
            "2 P.saveVideoSize: width:1023, height:576\np1.set_video_rect(0,0 0x0)\n"
            "onVideoSizeChanged(1023, 576)\n"
            "3 VexaMediaPlayerMetaData_tCb: VexaMediaPlayerMetaData_tCb Leave\n"
            "stored 1023, 576\n");
  const struct {
    int width, height;
    double ratio;
    const char* stored;
  } cases[] = {
      {720, 576, 1.0, "720, 576"},          {720, 576, 0.5, "720, 1152"},
      {720, 576, 0.0, "720, 576"},          {720, 576, -1.5, "720, 576"},
      {720, 576, std::nan(""), "720, 576"}, {-720, 576, 1.0, "0, 576"},
  };
  for (const auto& c : cases) {
    const std::string text = size(c.width, c.height, c.ratio);
    EXPECT_EQ(text.substr(text.find("stored")), std::string("stored ") + c.stored + "\n");
    EXPECT_NE(text.find(std::string("onVideoSizeChanged(") + c.stored + ")"), std::string::npos);
  }
}

TEST(VmpEvents, OtherMetadataLeavesOnlyATrace) {
  VexaMediaPlayerMetaData_t data = durationOf(5);
  for (const int type : {0, 3, -1}) {
    data.type = type;
    EXPECT_EQ(report([&](PlayerFixture& w) { sim::deliverMetaData(w.engine(), &data); }),
              "3 VexaMediaPlayerMetaData_tCb: context(P)\n"
              "3 VexaMediaPlayerMetaData_tCb: VexaMediaPlayerMetaData_tCb Leave\n");
  }
}

// Every callback without a player, and without a listener: its first line, "NULL point", no more.
TEST(VmpEvents, WithoutPlayerOrListenerNothingHappens) {
  VexaMediaPlayerMetaData_t duration = durationOf(5), size = sizeOf(4, 3, 1);
  VexaMediaPlayerTextCueTrack_t track = {1, 2, "i", "l", "b", "m", "d"};
  VexaMediaPlayerTextCue_t cue = {1, "i", 2, 3, "c", 1};
  const struct {
    const char *function, *line;  // the address of the context stands for @
    std::function<void(const VexaMediaPlayerCallbacks&, void*)> call;
  } cases[] = {
      {"VexaMediaPlayerState_eChangeCb", "state:5",
       [](auto& cb, void* p) { cb.state_changed(p, VEXA_MEDIA_PLAYER_STATE_PLAYING); }},
      {"VexaMediaPlayerMetaData_tCb", "context(@)",
       [&](auto& cb, void* p) { cb.meta_data(p, &duration); }},
      {"VexaMediaPlayerMetaData_tCb", "context(@)",
       [&](auto& cb, void* p) { cb.meta_data(p, &size); }},
      {"VmpErrorCb", "context:@ error:1, sub_err:2",
       [](auto& cb, void* p) {
         cb.error(p, VEXA_MEDIA_ERROR_CONNECTION, VEXA_MEDIA_SUB_ERROR_FLAGGED);
       }},
      {"vexa_media_player_startRateChangeCb", "context:@ playrate:1.000000",
       [](auto& cb, void* p) { cb.start_rate_changed(p, 1.0); }},
      {"vexa_media_player_seekDoneCb", "context:@", [](auto& cb, void* p) { cb.seek_done(p); }},
      {"VexaMediaPlayerTrackInfo_tChangeCb", "context:@, type:1",
       [](auto& cb, void* p) { cb.track_info_changed(p, VEXA_MEDIA_PLAYER_TRACK_VIDEO); }},
      {"VmpAddTextCueTrackCb",
       "index = 1, kind = 2, id = i, lang = l, label = b, mode = m, dispatch_type = d",
       [&](auto& cb, void* p) { cb.add_text_cue_track(p, &track); }},
      {"VmpAddTextCueCb", "index = 1, id = i, start = 2, end = 3, cue = c",
       [&](auto& cb, void* p) { cb.add_text_cue(p, &cue); }},
      {"VmpRemoveTextCueTrackCb", "remove index = 3",
       [](auto& cb, void* p) { cb.remove_text_cue_track(p, 3); }},
      {"VmpDrmInitDataCb", "(@) init_data_type:1, size:2, request_id:3",
       [](auto& cb, void* p) { cb.drm_init_data(p, 1, "ab", 2, 3); }},
  };
  PlayerFixture fixture;
  IMediaPlayer& player = fixture.withPlayer();
  player.seek(42);
  player.setPlayerListener(nullptr);
  fixture.take();
  for (const auto& c : cases) {
    for (const bool has_player : {true, false}) {
      c.call(sim::callbacks(fixture.engine()), has_player ? &player : nullptr);
      std::string line = c.line;
      if (line.find('@') != std::string::npos) {
        line.replace(line.find('@'), 1, has_player ? "P" : "(nil)");
      }
      const char* level = line.rfind("context(", 0) == 0 ? "3 " : "2 ";
      EXPECT_EQ(fixture.take(), std::string(level) + c.function + ": " + line + "\n2 " +
                                    c.function + ": NULL point\n");
    }
  }
  // No field has changed: still seeking, no duration, no size, no state, no first frame.
  unsigned int width = 0, height = 0;
  double shown = 0;
  EXPECT_EQ(player.getVideoSize(&width, &height), -1);
  EXPECT_EQ(player.getCurrentPosition(&shown), 0);
  EXPECT_EQ(shown, 42);
  player.seek(50);
  EXPECT_EQ(fixture.take({"p1."}), "p1.seek(50000)\n");
  player.setPlayerListener(&fixture.listener);
  sim::deliverState(fixture.engine(), 5);
  EXPECT_EQ(fixture.take({"on"}), "onPlayStateChanged(5, 0)\nonFirstFrameRendered()\n");
}

// What an event can see of the player's state while it runs.
TEST(VmpEvents, StateIsStoredAfterTheEventAndTheFirstFrameBeforeIt) {
  PlayerFixture fixture;
  IMediaPlayer& player = fixture.withPlayer();
  const VexaMediaPlayerCallbacks callbacks = sim::callbacks(fixture.engine());
  std::string repeat_in = "onPlayStateChanged";
  fixture.listener.hook = [&](const std::string& event) {
    if (event == repeat_in) {
      repeat_in.clear();
      callbacks.state_changed(&player, VEXA_MEDIA_PLAYER_STATE_PAUSED);
    }
  };
  sim::deliverState(fixture.engine(), VEXA_MEDIA_PLAYER_STATE_PAUSED);
  EXPECT_EQ(fixture.take({"on"}), "onPlayStateChanged(4, 0)\nonPlayStateChanged(4, 0)\n");
  fixture.listener.hook = [&](const std::string& event) {
    if (event == "onFirstFrameRendered") {
      fixture.listener.hook = nullptr;
      callbacks.state_changed(&player, VEXA_MEDIA_PLAYER_STATE_PLAYING);
    }
  };
  sim::deliverState(fixture.engine(), VEXA_MEDIA_PLAYER_STATE_PLAYING);
  EXPECT_EQ(fixture.take({"on"}), "onPlayStateChanged(5, 4)\nonFirstFrameRendered()\n");
}

// The later events of one report: their notes are those of the callback, without an object.
TEST(VmpEvents, ListenerTakenAwayInsideAnEventLeavesTheCallbacksOwnNote) {
  const VexaMediaPlayerMetaData_t duration = durationOf(5);
  const struct {
    const char* function;
    std::function<void(VexaMediaPlayerHandle)> deliver;
  } cases[] = {
      {"VexaMediaPlayerState_eChangeCb", [](VexaMediaPlayerHandle e) { sim::deliverState(e, 4); }},
      {"VexaMediaPlayerState_eChangeCb", [](VexaMediaPlayerHandle e) { sim::deliverState(e, 9); }},
      {"VmpErrorCb", [](VexaMediaPlayerHandle e) { sim::deliverError(e, 1, 0); }},
      {"VexaMediaPlayerMetaData_tCb",
       [&](VexaMediaPlayerHandle e) { sim::deliverMetaData(e, &duration); }},
  };
  for (const auto& c : cases) {
    PlayerFixture fixture;
    IMediaPlayer& player = fixture.withPlayer();
    fixture.listener.hook = [&](const std::string&) { player.setPlayerListener(nullptr); };
    c.deliver(fixture.engine());
    const std::string notes = fixture.take();
    EXPECT_NE(notes.find(std::string("\n2 ") + c.function + ": NULL point\n"), std::string::npos)
        << notes;
  }
}

TEST(VmpEvents, NullRecordsAreNotedAndDropped) {
  const std::string null_point = ": NULL point\n";
  EXPECT_EQ(
      report([](PlayerFixture& w) { sim::deliverMetaData(w.engine(), nullptr); }),
      "3 VexaMediaPlayerMetaData_tCb: context(P)\n2 VexaMediaPlayerMetaData_tCb" + null_point);
  EXPECT_EQ(report([](PlayerFixture& w) { sim::deliverTextCueTrack(w.engine(), nullptr); }),
            "2 VmpAddTextCueTrackCb" + null_point);
  EXPECT_EQ(report([](PlayerFixture& w) { sim::deliverTextCue(w.engine(), nullptr); }),
            "2 VmpAddTextCueCb" + null_point);
}

TEST(VmpEvents, LoadKeepsWhatTheEarlierOneHasLeft) {
  PlayerFixture fixture;
  IMediaPlayer& player = fixture.withPlayer();
  const VexaMediaPlayerMetaData_t duration = durationOf(100);
  const VexaMediaPlayerMetaData_t size = sizeOf(720, 576, 1.0);
  sim::deliverMetaData(fixture.engine(), &duration);
  sim::deliverMetaData(fixture.engine(), &size);
  sim::deliverState(fixture.engine(), VEXA_MEDIA_PLAYER_STATE_PLAYING);
  player.setPlayRate(2000);
  player.seek(7);
  player.stop(false);
  player.load("u");
  fixture.take();

  double shown = 0;
  EXPECT_EQ(player.getCurrentPosition(&shown), 0);
  EXPECT_EQ(shown, 7) << "the seek has had no end";
  unsigned int width = 0, height = 0;
  EXPECT_EQ(player.getVideoSize(&width, &height), 0);
  EXPECT_EQ(player.setPlayRate(2000), 0);
  EXPECT_EQ(player.seek(120), 0);
  sim::deliverState(fixture.engine(), VEXA_MEDIA_PLAYER_STATE_PLAYING);
  EXPECT_EQ(fixture.take({"p1.set_play_rate", "p1.seek", "on"}), "p1.seek(7000)\n");
}

TEST(VmpEvents, DestroyOrListenerRemovalInsideAnEvent) {
  const VexaMediaPlayerMetaData_t duration = durationOf(5), size = sizeOf(4, 3, 1);
  const struct {
    std::function<void(VexaMediaPlayerHandle)> deliver;
    int events;
  } reports[] = {
      {[](VexaMediaPlayerHandle e) { sim::deliverState(e, 4); }, 2},
      {[](VexaMediaPlayerHandle e) { sim::deliverState(e, 5); }, 2},
      {[](VexaMediaPlayerHandle e) { sim::deliverError(e, 1, 0); }, 2},
      {[](VexaMediaPlayerHandle e) { sim::deliverSeekDone(e); }, 1},
      {[&](VexaMediaPlayerHandle e) { sim::deliverMetaData(e, &duration); }, 2},
      {[&](VexaMediaPlayerHandle e) { sim::deliverMetaData(e, &size); }, 1},
  };
  for (const auto& report : reports) {
    for (const bool leave : {false, true}) {
      PlayerFixture fixture;
      IMediaPlayer& player = fixture.withPlayer();
      const VexaMediaPlayerHandle engine = fixture.engine();
      int events = 0;
      fixture.listener.hook = [&](const std::string&) {
        ++events;
        leave ? player.setPlayerListener(nullptr) : static_cast<void>(player.destroy(false));
      };
      report.deliver(engine);
      EXPECT_EQ(events, leave ? 1 : report.events)
          << "the rest of the report needs a listener only";
      sim::deliverState(engine, 2);
      EXPECT_EQ(fixture.take({"onPlayStateChanged(2"}), "");
    }
  }
}

}  // namespace
