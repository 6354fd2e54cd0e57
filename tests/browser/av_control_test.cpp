#include "apps/browser/page/av_control.h"

#include "tests/browser/page_world.h"

namespace browser {
namespace {

constexpr char kUrl[] = "http://media/clip.mp4";

// What the page does with an object that has a URL, and the events that it gets.
struct Row {
  const char* name;
  std::function<void(PageWorld&, AvControl&)> act;
  const char* expected;
};

void deliverEnd(PageWorld&) { sim::deliverState(sim::players().back(), 9); }

const Row kRows[] = {
    {"play connects and plays", [](PageWorld&, AvControl& av) { EXPECT_TRUE(av.play(1)); },
     "state 3 -1; duration 100000 0; loaded 0 0; firstFrame 0 0; speed 1 0; state 1 -1"},
    {"play(0) loads and pauses", [](PageWorld&, AvControl& av) { EXPECT_TRUE(av.play(0)); },
     "state 3 -1; duration 100000 0; loaded 0 0; state 2 -1"},
    {"play without a URL is refused",
     [](PageWorld&, AvControl& av) {
       av.setUrl("");
       EXPECT_FALSE(av.play(1));
     },
     ""},
};

TEST(AvControlTest, PlayReportsItsStates) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    PageWorld world;
    AvControl& av = world.make<AvControl>();
    av.setUrl(kUrl);
    row.act(world, av);
    EXPECT_EQ(world.settle(), row.expected);
  }
}

const Row kPlayingRows[] = {
    {"pause", [](PageWorld&, AvControl& av) { EXPECT_TRUE(av.play(0)); }, "speed 0 0; state 2 -1"},
    {"stop", [](PageWorld&, AvControl& av) { EXPECT_TRUE(av.stop()); }, "speed 0 0; state 0 -1"},
    {"seek", [](PageWorld&, AvControl& av) { EXPECT_TRUE(av.seek(5400)); },
     "position 5400 0; state 4 -1; state 1 -1"},
    {"seek beyond the end", [](PageWorld&, AvControl& av) { EXPECT_FALSE(av.seek(100001)); }, ""},
    {"another URL", [](PageWorld&, AvControl& av) { av.setUrl("http://media/other.mp4"); },
     "speed 0 0; state 0 -1"},
    {"the end", [](PageWorld& world, AvControl&) { deliverEnd(world); }, "speed 0 0; state 5 -1"},
    {"the end with a queued URL",
     [](PageWorld& world, AvControl& av) {
       EXPECT_TRUE(av.queue("http://media/next.mp4"));
       EXPECT_FALSE(av.queue("http://media/third.mp4"));
       deliverEnd(world);
     },
     "speed 0 0; state 3 -1; duration 100000 0; loaded 0 0; firstFrame 0 0; speed 1 0; state 1 -1"},
    {"an error of the engine",
     [](PageWorld&, AvControl&) { sim::deliverError(sim::players().back(), 1, 0); },
     "speed 0 0; state 6 1"},
    {"another speed after a pause",
     [](PageWorld& world, AvControl& av) {
       EXPECT_TRUE(av.play(2));
       EXPECT_TRUE(av.play(0));
       world.settle();
       EXPECT_TRUE(av.play(1));
     },
     "state 1 -1; speed 1 0"},
    {"an engine that refuses a speed",
     [](PageWorld&, AvControl& av) {
       sim::fail("vexa_media_player_set_play_rate");
       EXPECT_FALSE(av.play(3));
     },
     ""},
};

TEST(AvControlTest, WhilePlayingOperationsReportTheirStates) {
  for (const Row& row : kPlayingRows) {
    SCOPED_TRACE(row.name);
    PageWorld world;
    AvControl& av = world.make<AvControl>();
    av.setUrl(kUrl);
    av.play(1);
    world.settle();
    row.act(world, av);
    EXPECT_EQ(world.settle(), row.expected);
  }
}

TEST(AvControlTest, ASpeedThatIsAskedForAtTheStartIsTheFirstToBeReported) {
  PageWorld world;
  AvControl& av = world.make<AvControl>();
  av.setUrl(kUrl);
  EXPECT_TRUE(av.play(2));
  const std::string events = world.settle();
  EXPECT_NE(events.find("speed 2 0"), std::string::npos) << events;
  EXPECT_EQ(events.find("speed 1 0"), std::string::npos) << events;
  EXPECT_EQ(av.speed(), 2);
}

TEST(AvControlTest, UrlsThatTheDocumentMayNotLoadAreErrors) {
  struct Case {
    const char* page;
    const char* media;
    bool plays;
  };
  const Case cases[] = {
      {"http://page/", "file:///etc/passwd", false},
      {"http://page/", "FILE:///etc/passwd", false},
      {"http://page/", "/etc/passwd", false},
      {"https://page/", "v4l2:///dev/video0", false},
      {"https://page/", "HTTP://media/clip.mp4", true},
      {"file:///home/page.html", "file:///home/clip.mp4", true},
      {"file:///home/page.html", "v4l2:///dev/video0", false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.media);
    PageWorld world(row.page);
    AvControl& av = world.make<AvControl>();
    av.setUrl(row.media);
    av.play(1);
    EXPECT_EQ(world.settle() == "state 6 5", !row.plays);
    EXPECT_EQ(av.state(), row.plays ? AvState::kPlaying : AvState::kError);
  }
}

TEST(AvControlTest, TheErrorIsThereInStateErrorOnly) {
  PageWorld world;
  AvControl& av = world.make<AvControl>();
  av.setUrl(kUrl);
  sim::setLoadError(kUrl, VEXA_MEDIA_ERROR_NOT_FOUND);
  av.play(1);
  EXPECT_EQ(world.settle(), "state 3 -1; state 6 6");
  EXPECT_EQ(av.error(), 6);
  sim::setLoadError(kUrl, 0);
  EXPECT_TRUE(av.play(1)) << "an object plays again after an error";
  EXPECT_EQ(av.error(), std::nullopt);
}

TEST(AvControlTest, OperationsInsideEventsAct) {
  struct Case {
    const char* event;  // of the inner operation
    std::function<void(PageWorld&, AvControl&)> act;
    AvState state;
    size_t players;
  };
  const Case cases[] = {
      {"loaded", [](PageWorld&, AvControl& av) { av.stop(); }, AvState::kStopped, 0},
      {"state", [](PageWorld&, AvControl& av) { av.setUrl("http://media/b.mp4"); },
       AvState::kStopped, 0},
      {"firstFrame",
       [](PageWorld&, AvControl& av) {
         av.stop();
         av.play(1);
       },
       AvState::kPlaying, 1},
      {"firstFrame", [](PageWorld& world, AvControl&) { world.room.remove(world.id); },
       AvState::kStopped, 0},
      {"loaded", [](PageWorld& world, AvControl&) { world.room.close(); }, AvState::kStopped, 0},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.event);
    PageWorld world;
    AvControl& av = world.make<AvControl>();
    av.setUrl(kUrl);
    bool acted = false;
    world.hook = [&](const std::string& event) {
      if (event == row.event && !std::exchange(acted, true)) {
        row.act(world, av);
      }
    };
    av.play(1);
    world.settle();
    EXPECT_TRUE(acted);
    EXPECT_EQ(sim::players().size(), row.players);
    if (world.room.find<AvControl>(world.id) != nullptr) {
      EXPECT_EQ(av.state(), row.state);
    }
  }
}

TEST(AvControlTest, SettingsOfAStoppedObjectReachItsPlayer) {
  PageWorld world;
  AvControl& av = world.make<AvControl>();
  av.setUrl(kUrl);
  av.setVolume(30, false);
  av.setWindow({10, 20, 320, 180});
  av.setOptions({3, {{"http://media/a.vtt", "eng", "English"}}});
  sim::takeTranscript();
  av.play(1);
  std::string calls;
  for (const std::string& line : sim::takeTranscript()) {
    calls += line + "\n";
  }
  for (const char* call :
       {"set_volume(30)", "set_video_rect(10,20 320x180)", "set_loop", "a.vtt"}) {
    EXPECT_NE(calls.find(call), std::string::npos) << call << " is missing in\n" << calls;
  }
  world.settle();
}

TEST(AvControlTest, AProtectedStreamWithoutALicenceNamesItsRights) {
  const std::string header =
      "<WRMHEADER><DATA><KID>a2V5</KID><LA_URL>http://la/</LA_URL></DATA></WRMHEADER>";
  std::string data = "pssh";
  for (const char c : header) {
    data += c;
    data += '\0';
  }
  PageWorld world;
  AvControl& av = world.make<AvControl>();
  av.setUrl(kUrl);
  av.play(1);
  world.settle();
  sim::deliverDrmInitData(sim::players().back(), 0, data.data(), static_cast<int>(data.size()), 0);
  sim::deliverError(sim::players().back(), VEXA_MEDIA_ERROR_NOT_PERMITTED, 0);
  EXPECT_EQ(world.settle(), "speed 0 0; state 6 6; noRights 0 0 a2V5 http://la/");
}

}  // namespace
}  // namespace browser
