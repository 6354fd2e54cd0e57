// What the browser pushes into an MSE player, what its engine reports, and both at once.
#include <atomic>
#include <thread>

#include "tests/vmp/browser_log_fixture.h"

namespace {

constexpr unsigned int kEnd = 0x80000000;  // a mark instead of a frame

// --- Data sink ---

TEST(MseFeed, CodecIdsAreMappedAndUnknownOnesRefused) {
  struct Case {
    int browser, engine;  // 0: unknown
  };
  const Case cases[] = {{1, 33}, {3, 16}, {4, 17},      {5, 50},      {6, 51},
                        {7, 1},  {8, 18}, {9, 27},      {0, 0},       {2, 0},
                        {10, 0}, {-1, 0}, {256 + 7, 0}, {1 << 30, 0}, {-2147483647 - 1, 0}};
  MseFixture fixture;
  for (const Case& c : cases) {
    const std::string id = std::to_string(c.browser);
    const std::string engine = std::to_string(c.engine);
    const std::string unknown = "#codec:" + id + " is invalid!\n";
    const std::string result = c.engine != 0 ? "= 0" : "= -1";
    EXPECT_EQ(fixture.run([&] { return fixture.sink->setAudioParam(c.browser, 48000, 2); }),
              traced("setAudioParam", "",
                     "#codec:" + id + ", freq:48000, channels:2\n" +
                         (c.engine ? "m1.set_audio_param(" + engine + ", 48000, 2)\n" : unknown)) +
                  result);
    EXPECT_EQ(fixture.run([&] { return fixture.sink->setVideoParam(c.browser, 640, -1); }),
              traced("setVideoParam", "",
                     "#codec:" + id + ", width:640, height:-1\n" +
                         (c.engine ? "m1.set_video_param(" + engine + ", 640, -1)\n" : unknown)) +
                  result);
  }
  sim::fail("vexa_mse_player_set_audio_param");
  sim::fail("vexa_mse_player_set_video_param");
  EXPECT_EQ(fixture.sink->setAudioParam(1, 1, 1), -1);
  EXPECT_EQ(fixture.sink->setVideoParam(1, 1, 1), -1);
  const std::string lines = fixture.take({"log"});
  EXPECT_NE(lines.find("call vexa_mse_player_set_audio_param fail."), std::string::npos);
  EXPECT_NE(lines.find("call vexa_mse_player_set_video_param fail."), std::string::npos);
}

TEST(MseFeed, AppendFramePassesBytesKindAndTimestampOnly) {
  struct Case {
    const char* name;
    std::string bytes;
    unsigned int timestamp, flags;
    const char* kind_and_time;  // as the engine saw them
  };
  const Case cases[] = {
      {"video", "abc", 3, 0, "1|3000000"},
      {"audio", "a", 0, 1, "2|0"},
      {"the last timestamp does not overflow", "x", 0xFFFFFFFF, 0, "1|4294967295000000"},
      {"other flags are ignored", "x", 1, 0x7FFFFFFE, "1|1000000"},
      {"other flags beside the kind", "x", 1, 0x7FFFFFFF, "2|1000000"},
      {"an empty frame", "", 9, 0, "1|9000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MseFixture fixture;
    const std::string& bytes = c.bytes;
    const auto size = static_cast<unsigned int>(bytes.size());
    const std::string shown = c.kind_and_time;
    const std::string line = "m1.append_frame(" + shown.substr(0, 1) + ", " + summed(bytes) + ", " +
                             shown.substr(2) + ")";
    const auto append = [&] {
      auto* const header = reinterpret_cast<DRMHeader_*>(1);  // must not be looked at
      return fixture.sink->appendFrame(reinterpret_cast<const unsigned char*>(bytes.data()), size,
                                       c.timestamp, c.flags, header);
    };
    const auto untraced = [&] {
      sim::setMinLogLevel(1);
      const std::string transcript = fixture.run(append);
      sim::setMinLogLevel(0);
      return transcript;
    };
    EXPECT_EQ(fixture.run(append), traced("appendFrame", "", line + "\n") + "= 0");
    EXPECT_EQ(untraced(), line + "\n= 0");
    sim::fail("vexa_mse_player_append_frame");
    EXPECT_EQ(untraced(), line + " failed\n= -1");
    EXPECT_EQ(fixture.run(append),
              traced("appendFrame", "",
                     line + " failed\n#call vexa_mse_player_append_frame fail. frame type:" +
                         shown[0] + " tm:" + std::to_string(c.timestamp) + "\n") +
                  "= -1");
  }
}

TEST(MseFeed, AppendFramePassesNullDataToTheEngine) {
  MseFixture fixture;
  EXPECT_EQ(fixture.sink->appendFrame(nullptr, 4, 0, 0, nullptr), -1);
  EXPECT_EQ(sim::takeViolations().size(), 1U);
  EXPECT_EQ(fixture.sink->appendFrame(nullptr, 0, 0, 0, nullptr), 0);
}

TEST(MseFeed, EndOfStreamIsSentOnceEveryFedKindIsMarked) {
  struct Case {
    const char* name;
    const char* pushed;    // v, a: a frame; V, A: a mark; -: a seek and a flush
    const char* masks;     // in the line of each mark
    const char* reported;  // for each mark whether the end was reported
  };
  const Case cases[] = {
      {"both kinds", "vaVA", "13", ".!"},
      {"one kind", "vV", "1", "!"},
      {"audio only", "aA", "2", "!"},
      {"a kind never fed is not waited for, its mark spoils it for good", "vAV", "23", ".."},
      {"a frame that comes later mends it", "vAaV", "23", ".!"},
      {"marks after the end report it again", "vaVAVA", "1333", ".!!!"},
      {"before any frame", "Vv-V", "11", ".!"},
      {"nothing is ever forgotten", "vV-vV-aA", "113", "!!!"},
      {"a new kind waits again", "vVaV", "11", "!."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MseFixture fixture;
    const unsigned char byte = 0;
    std::string expected, seen;
    const char* mask = c.masks;
    const char* reported = c.reported;
    for (const char* p = c.pushed; *p != '\0'; ++p) {
      if (*p == '-') {
        EXPECT_EQ(fixture.player->seek(0) + fixture.sink->flush(true) + fixture.player->stop(true),
                  0);
        continue;
      }
      const bool mark = *p == 'V' || *p == 'A';
      const unsigned int kind = *p == 'a' || *p == 'A';
      sim::setMinLogLevel(mark ? 0 : 1);  // a frame counts whether it is traced or not
      const std::string transcript = fixture.run([&] {
        return fixture.sink->appendFrame(&byte, 1, 0, mark ? kEnd | kind : kind, nullptr);
      });
      if (!mark) {
        continue;
      }
      const std::string tag = "#vexa_mse_eos ";
      std::string body = tag + "endofstream, mse_wait_set_eos_:" + *mask++ + "\n";
      if (*reported++ == '!') {
        body += tag + "call vexa_mse_player_set_end_of_stream\nm1.set_end_of_stream()\n";
      }
      EXPECT_EQ(transcript, traced("appendFrame", "", body) + "= 0") << "at " << p;
    }
  }
}

TEST(MseFeed, RefusedFrameCountsAsFedAndRefusedEndIsOnlyLogged) {
  MseFixture fixture;
  const unsigned char byte = 0;
  sim::fail("vexa_mse_player_append_frame", 1);
  EXPECT_EQ(fixture.sink->appendFrame(&byte, 1, 0, 1, nullptr), -1);
  EXPECT_EQ(fixture.sink->appendFrame(&byte, 1, 0, 0, nullptr), 0);
  EXPECT_EQ(fixture.sink->appendFrame(&byte, 1, 0, kEnd, nullptr), 0);
  EXPECT_EQ(fixture.take({"m1.set_end"}), "") << "the refused audio frame is waited for";
  sim::fail("vexa_mse_player_set_end_of_stream");
  EXPECT_EQ(
      fixture.run([&] { return fixture.sink->appendFrame(nullptr, 0, 0, kEnd | 1, nullptr); }),
      traced("appendFrame", "",
             "#vexa_mse_eos endofstream, mse_wait_set_eos_:3\n"
             "#vexa_mse_eos call vexa_mse_player_set_end_of_stream\n"
             "m1.set_end_of_stream() failed\n"
             "#call vexa_mse_player_set_end_of_stream fail.\n") +
          "= 0");
}

TEST(MseFeed, CodecDataAndColoursAreAcceptedAndIgnored) {
  MseFixture fixture;
  const auto codec_data = [&](const char* data, unsigned int size, unsigned int flags) {
    return fixture.run([=, &fixture] {
      return fixture.sink->setCodecData(reinterpret_cast<const unsigned char*>(data), size, flags);
    });
  };
  const auto line = [](const std::string& values) {
    return traced("setCodecData", "", "#[it's not really set] code:" + values + "\n") + "= 0";
  };
  EXPECT_EQ(codec_data("avcC", 4, 0x1F), line("avcC, size:4, flags:0x1f"));
  const char terminated[] = {'a', '\0', 'b'};
  const char unterminated[] = {'a', 'b'};
  EXPECT_EQ(codec_data(unterminated, 2, 0), line("ab, size:2, flags:0x0"));
  EXPECT_EQ(codec_data(terminated, 3, 10), line("a, size:3, flags:0xa"));
  EXPECT_EQ(codec_data(nullptr, 9, 0), line(", size:9, flags:0x0"));
  auto* const colour = reinterpret_cast<VideoColor_*>(16);  // must not be looked at
  EXPECT_EQ(fixture.run([&] { return fixture.sink->setOpenHDRInfo(*colour); }),
            traced("setOpenHDRInfo", "", "#[it's not really set] load type:1\n") + "= 0");
}

// --- Events ---

std::string notified(const std::string& last, const std::string& current,
                     const std::string& event = "") {
  return traced("NotifyCurrentPlayState", " last:" + last + " current:" + current, event);
}

TEST(MseEvents, StateIsStoredAfterTheEvent) {
  MseFixture fixture;
  const VexaMsePlayerCallbacks callbacks = sim::mseCallbacks(fixture.engine());
  fixture.listener.hook = [&](const std::string&) {
    fixture.listener.hook = nullptr;
    callbacks.state_changed(callbacks.context, VEXA_MSE_PLAYER_STATE_PLAYING);
  };
  sim::deliverMseState(fixture.engine(), VEXA_MSE_PLAYER_STATE_PLAYING);
  EXPECT_EQ(fixture.take({"on"}), "onPlayStateChanged(5, 0)\nonPlayStateChanged(5, 0)\n");
}

TEST(MseEvents, StateChangeIsReportedOnce) {
  struct Step {
    int state;
    std::string body;
  };
  const std::string cb = "VexaMediaPlayerState_eChangeCb";
  const auto invalid = [](const char* state) {
    return std::string("#VexaMediaPlayerState_e:") + state + " is invalid!\n";
  };
  const Step steps[] = {
      {2, notified("NULL(0)", "PLAYING(5)", "onPlayStateChanged(5, 0)\n")},
      {2, notified("PLAYING(5)", "PLAYING(5)")},
      {0, invalid("0")},
      {4, invalid("4")},
      {-1, invalid("-1")},
      {3, notified("PLAYING(5)", "PAUSED(4)", "onPlayStateChanged(4, 5)\n")},
      {1, notified("PAUSED(4)", "STOPPED(9)", "onPlayStateChanged(9, 4)\n")},
      {2, notified("STOPPED(9)", "PLAYING(5)", "onPlayStateChanged(5, 9)\n")},
  };
  MseFixture fixture;
  for (const Step& step : steps) {
    sim::deliverMseState(fixture.engine(), step.state);
    const std::string state = std::to_string(step.state);
    EXPECT_EQ(fixture.take(),
              "m1 <- state(" + state + ")\n" + traced(cb, " state:" + state, step.body));
  }
}

TEST(MseEvents, EndOfStreamCompletesEachTimeAndChangesTheStateOnce) {
  MseFixture fixture;
  sim::deliverMseState(fixture.engine(), 2);
  const std::string reported[] = {
      notified("PLAYING(5)", "COMPLETED(8)", "onPlayStateChanged(8, 5)\n"),
      notified("COMPLETED(8)", "COMPLETED(8)")};
  for (const std::string& state : reported) {
    fixture.take();
    sim::deliverMseEndOfStream(fixture.engine());
    EXPECT_EQ(fixture.take(), "m1 <- end_of_stream()\n" +
                                  traced("VmpMseEndOfStreamCb", "", state + "onPlayComplete()\n"));
  }
  sim::deliverMseState(fixture.engine(), 2);
  EXPECT_EQ(fixture.take({"on"}), "onPlayStateChanged(5, 8)\n") << "a change like any other";
}

TEST(MseEvents, BufferEnoughAndFirstFrameAreReportedEachTime) {
  MseFixture fixture;
  const std::string enough =
      "m1 <- buffer_state(1)\n" + traced("VmpMseBufferStateCb", "",
                                         "#report event: VEXA_MEDIA_EVENT_MSEBUFFERENOUGH\n"
                                         "onPlayerEvent(14, 0, 0, )\n");
  for (int i = 0; i < 2; ++i) {
    sim::deliverMseBufferState(fixture.engine(), 1);
    EXPECT_EQ(fixture.take(), enough);
    sim::deliverMseFirstFrame(fixture.engine());
    EXPECT_EQ(fixture.take(),
              "m1 <- first_frame_rendered()\n" +
                  traced("VmpFirstFrameRenderedCb", "", "onFirstFrameRendered()\n"));
  }
  for (const int state : {0, 2, -1}) {
    sim::deliverMseBufferState(fixture.engine(), state);
    EXPECT_EQ(fixture.take({"log", "on"}),
              traced("VmpMseBufferStateCb", "", "#state is invalid\n"));
  }
}

TEST(MseEvents, WithoutAReceiverEveryEventIsDropped) {
  MseFixture fixture;
  fixture.player->setPlayerListener(nullptr);
  EXPECT_EQ(fixture.take(), traced("setPlayerListener", "", "#NULL point\n"));
  const VexaMsePlayerCallbacks to = sim::mseCallbacks(fixture.engine());
  for (void* const context : {to.context, static_cast<void*>(nullptr)}) {
    to.state_changed(context, VEXA_MSE_PLAYER_STATE_PLAYING);
    to.first_frame_rendered(context);
    to.buffer_state(context, VEXA_MSE_PLAYER_BUFFER_ENOUGH);
    to.end_of_stream(context);
    std::string expected = traced("VexaMediaPlayerState_eChangeCb", " state:2", "#NULL point\n") +
                           traced("VmpFirstFrameRenderedCb", "", "#NULL point\n") +
                           traced("VmpMseBufferStateCb", "", "#NULL point\n") +
                           traced("VmpMseEndOfStreamCb", "", "#NULL point\n");
    for (std::size_t at; context == nullptr && (at = expected.find("(P)")) != std::string::npos;) {
      expected.replace(at, 3, "(0)");
    }
    EXPECT_EQ(fixture.take(), expected);
  }
  fixture.player->setPlayerListener(&fixture.listener);
  sim::deliverMseState(fixture.engine(), 2);
  EXPECT_EQ(fixture.take({"on"}), "onLoaded()\nonPlayStateChanged(5, 0)\n") << "the state was kept";
}

TEST(MseEvents, DestroyInsideAnEventEndsThePlayer) {
  MseFixture fixture;
  fixture.listener.hook = [&](const std::string& event) {
    if (event == "onPlayStateChanged") {
      EXPECT_EQ(fixture.player->destroy(false), 0);
      fixture.player->setPlayerListener(nullptr);
    }
  };
  sim::deliverMseState(fixture.engine(), 2);
  EXPECT_EQ(fixture.take({"on", "m1"}), "m1 <- state(2)\nonPlayStateChanged(5, 0)\nm1.destroy()\n");
}

// --- Both at once ---

TEST(MseThreads, OperationsAndEventsRunConcurrently) {
  MseFixture fixture;
  sim::setPosition(1);
  sim::setRecording(false);
  const VexaMsePlayerHandle engine = fixture.engine();
  std::atomic<bool> done{false};
  std::atomic<int> events{0};
  fixture.listener.hook = [&](const std::string&) { ++events; };
  std::thread reports([&] {
    for (int i = 0; !done; ++i) {
      sim::deliverMseState(engine, 1 + i % 3);
      sim::deliverMseBufferState(engine, 1);
      sim::deliverMseFirstFrame(engine);
      sim::deliverMseEndOfStream(engine);
    }
  });
  const unsigned char byte = 0;
  for (int i = 0; i < 1000 || events < 1000; ++i) {
    double seconds = 0;
    VexaRect window = {};
    fixture.player->setPlayRate(i % 2 * 1000);
    fixture.player->seek(i);
    fixture.player->getCurrentPosition(&seconds);
    fixture.player->setVideoWindow({-1, 0, 20, i}, false);
    fixture.player->getVideoWindow(&window);
    fixture.sink->setAudioParam(1, 48000, 2);
    fixture.sink->setAudioVolume(i % 101);
    fixture.sink->appendFrame(&byte, 1, static_cast<unsigned int>(i), i % 2 ? 0 : kEnd, nullptr);
    fixture.player->stop(true);
    fixture.player->setPlayerListener(i % 5 ? &fixture.listener : nullptr);
  }
  fixture.player->destroy(false);
  done = true;
  reports.join();
  sim::setRecording(true);
}

}  // namespace
