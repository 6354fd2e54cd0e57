// What the documents of a process share: the queue of tasks, the DRM agent, the video path.
#include <thread>

#include "apps/browser/page/av_control.h"
#include "apps/browser/page/tuner_picture.h"
#include "apps/rights_header.h"
#include "tests/browser/page_world.h"

namespace browser {
namespace {

constexpr auto& kType = vexa::kPlayReadyMessageType;
constexpr auto& kSystem = vexa::kPlayReadyDrmSystemId;

TEST(TaskQueueTest, TasksOfEndedLivesAndOfLaterTurnsDoNotRun) {
  int wakes = 0;
  std::string order;
  TaskQueue tasks([&] { ++wakes; });
  auto life = std::make_shared<int>();
  auto short_life = std::make_shared<int>();
  tasks.post(life, [&] {
    order += "a";
    short_life.reset();
    tasks.post(life, [&] { order += "c"; });
    EXPECT_EQ(tasks.run(), 0u) << "a task must not run others";
  });
  tasks.post(short_life, [&] { order += "x"; });
  tasks.post(life, [&] { order += "b"; });
  tasks.run();
  EXPECT_EQ(order, "ab");
  tasks.run();
  EXPECT_EQ(order, "abc");
  EXPECT_EQ(wakes, 2) << "one for each time the queue stopped being empty";
}

// Waits for the worker of the DRM agent.
std::string results(PageWorld& world, size_t count) {
  std::string events;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const auto found = [&] {
    size_t n = 0;
    for (size_t at = 0; (at = events.find("drmResult", at)) != std::string::npos; ++at) {
      ++n;
    }
    return n;
  };
  while (found() < count && std::chrono::steady_clock::now() < deadline) {
    events += world.settle();
    std::this_thread::yield();
  }
  return events;
}

TEST(PageDrmAgentTest, EachResultReachesTheObjectThatSentTheMessage) {
  PageWorld world;
  world.make<DrmObject>();
  const int first = world.id;
  world.make<DrmObject>();
  const int second = world.id;
  world.drm.send(&world.room, first, "unknown type", "<a/>", kSystem);
  world.drm.send(&world.room, second, kType, "<a/>", "unknown system");
  const std::string events = results(world, 2);
  EXPECT_NE(events.find(std::to_string(first) + ":drmResult 3 0"), std::string::npos) << events;
  EXPECT_NE(events.find("drmResult 5 0 1 <?xml"), std::string::npos) << events;
}

TEST(PageDrmAgentTest, AnObjectThatIsReleasedGetsNothingAndShiftsNobodysResult) {
  PageWorld world;
  world.make<DrmObject>();
  const int released = world.id;
  world.make<DrmObject>();
  world.drm.send(&world.room, released, "unknown type", "<a/>", kSystem);
  world.drm.send(&world.room, world.id, kType, "<a/>", "unknown system");
  world.room.remove(released);
  EXPECT_NE(results(world, 1).find("drmResult 5 0"), std::string::npos);
}

TEST(RightsHeaderTest, IsFoundAtBothAlignments) {
  std::string data;
  for (const char c : std::string("<WRMHEADER><KID>x</KID></WRMHEADER>")) {
    data += c;
    data += '\0';
  }
  EXPECT_EQ(vexa::rightsHeader(data), "<WRMHEADER><KID>x</KID></WRMHEADER>");
  EXPECT_EQ(vexa::rightsHeader("p" + data), "<WRMHEADER><KID>x</KID></WRMHEADER>");
  EXPECT_EQ(vexa::rightsHeader(data.substr(0, data.size() - 4)), "") << "without its end";
  EXPECT_EQ(vexa::rightsElement("<WRMHEADER><KID>x</KID></WRMHEADER>", "KID"), "x");
  EXPECT_EQ(vexa::rightsElement("<WRMHEADER><KID>x</WRMHEADER>", "KID"), "");
}

class TunerTest : public testing::Test {
 protected:
  unsigned char* pixel(int x, int y) {
    return pixels.data() + ptrdiff_t{4} * (y * kTunerWidth + x);
  }

  std::vector<unsigned char> pixels =
      std::vector<unsigned char>(size_t{4} * kTunerWidth * kTunerHeight);
  unsigned int serial = 0;
  VexaRect changed{};
};

TEST_F(TunerTest, ThePictureFollowsTheArbiter) {
  PageWorld world;
  AvControl& av = world.make<AvControl>();
  EXPECT_TRUE(world.display.showsTuner());
  EXPECT_EQ(world.display.read(pixels.data(), &serial, &changed), 0);
  EXPECT_EQ(changed.w, kTunerWidth);
  av.setUrl("http://media/clip.mp4");
  av.play(1);
  world.settle();
  EXPECT_FALSE(world.display.showsTuner());
  EXPECT_FALSE(world.display.requestTuner()) << "a player plays";
  av.stop();
  EXPECT_TRUE(world.display.showsTuner());
  EXPECT_TRUE(world.display.requestTuner());
}

TEST_F(TunerTest, APausedPlayerInSightIsShownUnlessThePagePresentsTheTuner) {
  PageWorld world;
  AvControl& av = world.make<AvControl>();
  av.setUrl("http://media/clip.mp4");
  av.play(0);
  world.settle();
  EXPECT_TRUE(world.display.showsTuner()) << "out of sight";
  av.setWindow({0, 0, 320, 180});
  EXPECT_FALSE(world.display.showsTuner());
  world.display.presentTuner(true);
  EXPECT_TRUE(world.display.showsTuner());
  world.display.presentTuner(false);
  av.play(1);
  world.settle();
  av.play(0);
  av.stop();
  EXPECT_TRUE(world.display.showsTuner()) << "it has played";
  av.play(0);
  world.settle();
  EXPECT_FALSE(world.display.showsTuner());
  av.stop();
  EXPECT_TRUE(world.display.showsTuner());
}

TEST_F(TunerTest, ThePictureIsPlacedAndClipped) {
  PageWorld world;
  world.display.placeTuner({1200, 100, 160, 80}, 1);
  EXPECT_EQ(world.display.read(pixels.data(), &serial, &changed), 0);
  EXPECT_EQ(pixel(1199, 100)[1], 0) << "black next to the picture";
  EXPECT_EQ(pixel(1201, 101)[0], 192) << "yellow, the first bar of the second channel";
  EXPECT_EQ(pixel(1201, 101)[2], 0);
  world.display.placeTuner({1200, 100, 160, 80}, -1);
  EXPECT_EQ(world.display.read(pixels.data(), &serial, &changed), 0);
  EXPECT_EQ(pixel(1201, 101)[0], 0) << "no channel: black";
  EXPECT_EQ(world.display.read(pixels.data(), &serial, &changed), 1) << "nothing has changed";
}

}  // namespace
}  // namespace browser
