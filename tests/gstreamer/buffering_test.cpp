#include "platform/gstreamer/url/buffering.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vexa_gst::Buffering;
using vexa_gst::FetchedMedia;

constexpr bool kPlaying = true;
constexpr std::chrono::milliseconds kDry{500};  // looks are half of it apart, ticks a fifth
constexpr GstClockTime kFirst = 300 * GST_MSECOND;
constexpr GstClockTime kRefill = 3 * GST_SECOND;

// What happens, and whether playback has to wait afterwards.
struct Step {
  enum Kind { kLoading, kPercent, kLook, kRestart } kind;
  int percent;
  FetchedMedia fetched;
  bool is_playing;
  bool holds;
  std::chrono::milliseconds after = kDry / 2;  // since the latest look
};

Step loading(int value, bool holds) { return {Step::kLoading, value, {}, false, holds}; }
Step percent(int value, bool holds) { return {Step::kPercent, value, {}, false, holds}; }
Step fetched(GstClockTime time, bool is_playing, bool holds) {
  return {Step::kLook, 0, {time, time == 0}, is_playing, holds};
}
Step queues(bool is_empty, bool is_playing, bool holds) {
  return {Step::kLook, 0, {std::nullopt, is_empty}, is_playing, holds};
}
Step tick(bool is_empty, bool holds) {
  return {Step::kLook, 0, {std::nullopt, is_empty}, kPlaying, holds, kDry / 5};
}
Step restart() { return {Step::kRestart, 0, {}, false, false}; }

TEST(Buffering, HoldsUntilThereIsEnoughAndAgainWhenTheLineIsDry) {
  struct Row {
    const char* name;
    std::vector<Step> steps;
    GstClockTime wanted;  // afterwards
  };
  const Row rows[] = {
      {"nothing reported", {queues(true, kPlaying, false)}, kFirst},
      {"file: full", {percent(0, true), percent(99, true), percent(100, false)}, kFirst},
      {"file: jumps while it loads", {loading(100, false), loading(10, true)}, kFirst},
      {"file: read to the end of the line, queues not empty",
       {percent(100, false), queues(false, kPlaying, false), percent(0, false),
        queues(false, kPlaying, false)},
       kFirst},
      {"file: dry",
       {percent(100, false), queues(false, kPlaying, false), percent(0, false),
        queues(true, kPlaying, false), queues(true, kPlaying, false), queues(true, kPlaying, true),
        percent(99, true), percent(100, false)},
       kRefill},
      {"file: empty for a moment",
       {percent(100, false), percent(0, false), queues(true, kPlaying, false),
        queues(true, kPlaying, false), queues(false, kPlaying, false),
        queues(true, kPlaying, false), queues(true, kPlaying, false)},
       kFirst},
      {"file: a trickle",
       {percent(100, false), percent(0, false), tick(true, false), tick(true, false),
        tick(true, false), tick(true, false), tick(false, false), tick(true, false),
        tick(true, false), tick(true, false), tick(true, true)},
       kRefill},
      {"file: empty half of the time",
       {percent(100, false), percent(0, false), tick(true, false), tick(true, false),
        tick(true, false), tick(false, false), tick(false, false), tick(true, false),
        tick(true, false), tick(true, false), tick(false, false), tick(false, false),
        tick(true, false), tick(true, false), tick(true, false)},
       kFirst},
      {"file: empty while paused",
       {percent(100, false), queues(false, kPlaying, false), percent(0, false),
        queues(true, false, false), queues(true, false, false), queues(true, false, false)},
       kFirst},
      {"segments: the time decides",
       {percent(1, true), fetched(kFirst - 1, false, true), fetched(kFirst, false, false)},
       kFirst},
      {"segments: the end of the media", {percent(1, true), percent(100, false)}, kFirst},
      {"segments: dry",
       {percent(1, true), fetched(kFirst, false, false), fetched(0, kPlaying, false),
        fetched(0, kPlaying, false), fetched(0, kPlaying, true), fetched(kRefill - 1, false, true),
        fetched(kRefill, false, false)},
       kRefill},
      {"segments: another position",
       {percent(1, true), fetched(kFirst, kPlaying, false), restart(), percent(1, true),
        fetched(0, false, true), fetched(kFirst, false, false)},
       kFirst},
  };
  for (const Row& row : rows) {
    Buffering buffering;
    Buffering::Clock::time_point now{};
    const int element = 0;
    for (const Step& step : row.steps) {
      if (step.kind == Step::kRestart) {
        buffering.restart();
        continue;
      }
      if (step.kind != Step::kLook) {
        buffering.onMessage(&element, step.percent, step.kind == Step::kLoading);
      } else {
        now += step.after;
        buffering.look(step.fetched, step.is_playing, now);
      }
      EXPECT_EQ(buffering.isHolding(), step.holds)
          << row.name << ", step " << &step - row.steps.data();
    }
    EXPECT_EQ(buffering.wantedTime(), row.wanted) << row.name;
  }
}

}  // namespace
