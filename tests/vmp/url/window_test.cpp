#include <climits>
#include <cmath>

#include "tests/player_fixture.h"
#include "vmp/url/aspect_ratio.h"

namespace {

using vexa::IMediaPlayer;

void reportSize(PlayerFixture& fixture, int width, int height) {
  const VexaMediaPlayerMetaData_t data = {VEXA_MEDIA_PLAYER_META_DATA_VIDEO_SIZE, 0, width, height,
                                          1.0};
  sim::deliverMetaData(fixture.engine(), &data);
}

TEST(VmpWindow, RatiosSnapWithinTheirBounds) {
  const auto widened = [](float bound) { return static_cast<double>(bound); };
  const auto below = [](float bound) { return std::nextafter(static_cast<double>(bound), 0.0); };
  const struct {
    double ratio, expected;
  } cases[] = {
      {widened(1.23F), 1.25},
      {1.2299999, 1.2299999},
      {1.23, 1.23},  // below the single-precision bound
      {below(1.27F), 1.25},
      {widened(1.27F), widened(1.27F)},
      {1.28, 1.28},
      {widened(1.30F), 4.0 / 3},
      {below(1.37F), 4.0 / 3},
      {1.40, 1.40},
      {below(1.55F), 1.5},
      {widened(1.55F), 1.6},
      {below(1.65F), 1.6},
      {widened(1.65F), 5.0 / 3},
      {below(1.70F), 5.0 / 3},
      {1.72, 1.72},
      {1.7699, 16.0 / 9},
      {below(1.82F), 16.0 / 9},
      {widened(1.82F), 1.85},
      {widened(1.88F), widened(1.88F)},
      {2.0, 2.0},
      {below(2.22F), 2.2},
      {2.225, 2.225},
      {below(2.30F), 2.25},
      {widened(2.30F), 2.35},
      {widened(2.37F), 2.4},
      {below(2.45F), 2.4},
      {widened(2.45F), widened(2.45F)},
      {0.5, 0.5},
      {-1.25, -1.25},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vexa::ConvertDisplayAspectRatio(c.ratio), c.expected) << c.ratio;
  }
}

TEST(VmpWindow, VideoIsCentredWithBarsOnTwoSides) {
  const struct {
    const char* name;
    VexaRect window;
    int width, height;
    const char* sent;
  } cases[] = {
      {"bars left and right", {0, 0, 1280, 720}, 720, 576, "190,0 900x720"},
      {"bars above and below", {100, 50, 400, 400}, 1920, 800, "100,167 400x166"},
      {"same ratio", {0, 0, 1280, 720}, 1920, 1080, "0,0 1280x720"},
      {"nearly the same ratio", {5, 6, 1280, 724}, 1920, 1080, "5,6 1280x724"},
      {"just not the same ratio", {5, 6, 1280, 725}, 1920, 1080, "5,8 1280x720"},
      {"snapped before it is compared", {0, 0, 1280, 720}, 1916, 1080, "0,0 1280x720"},
      {"odd bar", {0, 0, 101, 80}, 100, 100, "10,0 80x80"},
      {"negative position", {-100, -50, 400, 400}, 1920, 800, "-100,67 400x166"},
      {"window without height", {10, 20, 1280, 0}, 720, 576, "650,20 0x0"},
      {"window without width", {10, 20, 0, 100}, 720, 576, "10,70 0x0"},
      {"window without both", {10, 20, 0, 0}, 720, 576, "10,20 0x0"},
      {"picture without both", {10, 20, 30, 40}, 0, 0, "10,20 30x40"},
      {"picture without width", {0, 0, 1280, 720}, 0, 576, "640,0 0x720"},
      {"picture without height", {0, 0, 1280, 720}, 720, 0, "0,360 1280x0"},
      {"width unknown", {0, 0, 1280, 720}, -1, 576, "0,0 1280x720"},
      {"height unknown", {0, 0, 1280, 720}, 720, -1, "0,0 1280x720"},
      {"negative height, half a pixel too many", {0, 0, 100, -101}, 720, 576, "0,-90 100x80"},
      {"far right", {INT_MAX, 0, 1280, 720}, 720, 576, "-2147483459,0 900x720"},
      {"as wide as it gets", {0, 0, INT_MAX, INT_MAX}, 1, 1000000000, "1073741822,0 2x2147483647"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerFixture fixture;
    IMediaPlayer& player = fixture.withPlayer();
    // -1 times a ratio would saturate at 0; without a ratio it passes as it is.
    VexaMediaPlayerMetaData_t data = {VEXA_MEDIA_PLAYER_META_DATA_VIDEO_SIZE, 0, c.width, c.height,
                                      0.0};
    sim::deliverMetaData(fixture.engine(), &data);
    fixture.take();
    EXPECT_EQ(player.setVideoWindow(c.window, true), 0);
    const std::string sent = std::string("p1.set_video_rect(") + c.sent + ")\n";
    EXPECT_EQ(fixture.take({"p1."}), sent);
    sim::deliverMetaData(fixture.engine(), &data);
    EXPECT_EQ(fixture.take({"p1."}), sent) << "the same whichever came last";
    VexaRect requested = {};
    EXPECT_EQ(player.getVideoWindow(&requested), 0);
    EXPECT_EQ(requested.x, c.window.x);
    EXPECT_EQ(requested.h, c.window.h) << "as requested, not as fitted";
    unsigned int width = 0, height = 0;
    EXPECT_EQ(player.getVideoSize(&width, &height), c.width < 0 || c.height < 0 ? -1 : 0);
  }
}

TEST(VmpWindow, EachStepIsNoted) {
  const auto set = [](IMediaPlayer& p) { return p.setVideoWindow({0, 0, 1280, 720}, false); };
  runRows({
      {"no size yet",
       {},
       set,
       "2 P.setVideoWindow: window x:0 y:0 w:1280 h:720\np1.set_video_rect(0,0 1280x720)\n= 0"},
      {"fitted", [](PlayerFixture& w) { reportSize(w, 720, 576); }, set,
       "2 P.setVideoWindow: window x:0 y:0 w:1280 h:720\n"
       "2 P.UpdateVideoWindowByAspectRatio: layout_ratio:1.777778 video_ratio:1.250000\n"
       "2 P.UpdateVideoWindowByAspectRatio: new video window (x:190, y:0, w:900, h:720)\n"
       "p1.set_video_rect(190,0 900x720)\n= 0"},
      {"same ratio", [](PlayerFixture& w) { reportSize(w, 1280, 720); }, set,
       "2 P.setVideoWindow: window x:0 y:0 w:1280 h:720\n"
       "2 P.UpdateVideoWindowByAspectRatio: layout_ratio:1.777778 video_ratio:1.777778\n"
       "p1.set_video_rect(0,0 1280x720)\n= 0"},
      {"refused", [](PlayerFixture&) { sim::fail("vexa_media_player_set_video_rect"); }, set,
       "2 P.setVideoWindow: window x:0 y:0 w:1280 h:720\n"
       "p1.set_video_rect(0,0 1280x720) failed\n= -1"},
      {"read back, after a refusal too",
       [](PlayerFixture& w) {
         sim::fail("vexa_media_player_set_video_rect");
         w.player->setVideoWindow({1, -2, 3, 4}, false);
       },
       [](IMediaPlayer& p) {
         VexaRect rect = {};
         return p.getVideoWindow(&rect) + rect.y;
       },
       "2 P.getVideoWindow: x:1, y:-2, w:3, h:4\n= -2"},
      {"a refused rectangle does not keep the size from the listener",
       [](PlayerFixture&) { sim::fail("vexa_media_player_set_video_rect"); },
       [](IMediaPlayer&) {
         const VexaMediaPlayerMetaData_t data = {2, 0, 4, 3, 1.0};
         sim::deliverMetaData(sim::players().at(0), &data);
         return 0;
       },
       "p1 <- meta_data(2)\n3 VexaMediaPlayerMetaData_tCb: context(P)\n"
       "2 VexaMediaPlayerMetaData_tCb: size:4-3 duration:0.000000\n"
       "2 P.saveVideoSize: width:4, height:3\np1.set_video_rect(0,0 0x0) failed\n"
       "onVideoSizeChanged(4, 3)\n"
       "3 VexaMediaPlayerMetaData_tCb: VexaMediaPlayerMetaData_tCb Leave\n= 0"},
  });
}

}  // namespace
