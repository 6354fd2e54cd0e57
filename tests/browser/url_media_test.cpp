#include "apps/browser/page/url_media.h"

#include "tests/browser/page_world.h"

namespace browser {
namespace {

constexpr char kUrl[] = "http://media/clip.mp4";

VexaMediaPlayerHandle engine() { return sim::players().back(); }

// What happens to a media element whose media has been loaded and plays.
struct Row {
  const char* name;
  std::function<void(UrlMedia&)> act;
  const char* expected;
};

const Row kRows[] = {
    {"seek", [](UrlMedia& media) { media.seek(5); }, "seeked 0 0; ready 4 0"},
    {"a seek that the engine refuses still ends",
     [](UrlMedia& media) {
       sim::fail("vexa_media_player_seek");
       media.seek(5);
     },
     "seeked 0 0"},
    {"buffering", [](UrlMedia&) { sim::deliverState(engine(), 3); }, "ready 2 0"},
    {"the end", [](UrlMedia&) { sim::deliverState(engine(), 9); }, "ended 0 0"},
    {"a lost connection", [](UrlMedia&) { sim::deliverError(engine(), 1, 0); }, "failed 2 0"},
    {"corrupt content", [](UrlMedia&) { sim::deliverError(engine(), 3, 0); }, "failed 3 0"},
};

TEST(UrlMediaTest, EventsOfAPlayingElement) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    PageWorld world;
    UrlMedia& media = world.make<UrlMedia>();
    media.open(kUrl);
    media.play();
    EXPECT_EQ(world.settle(), "duration 100 0; metadata 100 0; ready 4 0; ready 4 0; picture 0 0");
    row.act(media);
    EXPECT_EQ(world.settle(), row.expected);
  }
}

TEST(UrlMediaTest, ALoadThatFailsIsAnUnsupportedSource) {
  struct Case {
    const char* url;
    int error;  // of the engine; 0: the load is refused at once
  };
  for (const Case& row : {Case{kUrl, VEXA_MEDIA_ERROR_CONNECTION}, Case{kUrl, 0},
                          Case{"file:///etc/passwd", VEXA_MEDIA_ERROR_NONE}}) {
    SCOPED_TRACE(row.url);
    PageWorld world;
    UrlMedia& media = world.make<UrlMedia>();
    sim::setLoadError(kUrl, row.error);
    if (row.error == 0) {
      sim::fail("vexa_media_player_load");
    }
    media.open(row.url);
    EXPECT_EQ(world.settle(), "failed 4 0");
    EXPECT_TRUE(media.buffered().empty());
  }
}

TEST(UrlMediaTest, AnElementThatDoesNotPlayPausesWhenItIsLoaded) {
  PageWorld world;
  UrlMedia& media = world.make<UrlMedia>();
  media.open(kUrl);
  world.settle();
  const std::vector<std::string> calls = sim::takeTranscript();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "p1.pause()"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "p1.start()"), 0);
  EXPECT_EQ(media.seekable(), (std::vector<double>{0, 100})) << "the duration, when nothing else";
}

}  // namespace
}  // namespace browser
