#include "platform/gstreamer/url/stall_watch.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;
using vexa_gst::StallWatch;
using Progress = StallWatch::Progress;
using Situation = StallWatch::Situation;
using Verdict = StallWatch::Verdict;

constexpr milliseconds kStall{11001};  // beyond the limits, by one millisecond
constexpr milliseconds kLostEnd{501};
constexpr auto kSecond = static_cast<gint64>(GST_SECOND);
constexpr Situation kLoading{true, false, GST_CLOCK_TIME_NONE, false};
constexpr Situation kIdle{false, false, GST_CLOCK_TIME_NONE, false};
constexpr Situation kPlaying{true, true, 10 * GST_SECOND, false};
constexpr Situation kCutOff{true, true, 10 * GST_SECOND, true};
constexpr Situation kTooLittle{true, false, GST_CLOCK_TIME_NONE, true};
constexpr Situation kCanRepeat{true, false, GST_CLOCK_TIME_NONE, true, true};

class StallWatchTest : public testing::Test {
 protected:
  Verdict lookAfter(milliseconds time, const Progress& progress, const Situation& situation) {
    now_ += time;
    return watch_.look(progress, situation);
  }

  // Held by the test; moves only when it says so.
  StallWatch::Clock::time_point now_{milliseconds(1000)};
  StallWatch watch_{[this] { return now_; }};
};

TEST_F(StallWatchTest, StallIsReportedWhenNothingMovesBeyondTheLimit) {
  struct Row {
    const char* name;
    Progress first;
    Progress second;
    Situation situation;
    milliseconds after;
    Verdict verdict;
  };
  const Row rows[] = {
      {"exactly the limit", {}, {}, kLoading, kStall - milliseconds(1), Verdict::kFine},
      {"beyond the limit", {}, {}, kLoading, kStall, Verdict::kStalled},
      {"nothing is waited for", {}, {}, kIdle, kStall, Verdict::kFine},
      {"position moved", {1, 5, 5, 0}, {2, 5, 5, 0}, kPlaying, kStall, Verdict::kFine},
      {"bytes came", {1, 5, 5, 0}, {1, 6, 5, 0}, kPlaying, kStall, Verdict::kFine},
      {"buffer filled", {1, 5, 5, 0}, {1, 5, 6, 0}, kPlaying, kStall, Verdict::kFine},
      {"message came", {1, 5, 5, 0}, {1, 5, 5, 1}, kLoading, kStall, Verdict::kFine},
      {"what is left of a cut file", {1}, {1}, kCutOff, milliseconds(1000), Verdict::kFine},
      {"nothing is left of it", {1}, {1}, kCutOff, milliseconds(1001), Verdict::kStalled},
      {"perhaps enough to begin with", {}, {}, kTooLittle, milliseconds(3000), Verdict::kFine},
      {"too little to begin with", {}, {}, kTooLittle, milliseconds(3001), Verdict::kStalled},
      {"perhaps enough as it is", {}, {}, kCanRepeat, milliseconds(2000), Verdict::kFine},
      {"to be read in another way", {}, {}, kCanRepeat, milliseconds(2001), Verdict::kStalled},
      {"all of it the same", {1, 5, 5, 1}, {1, 5, 5, 1}, kPlaying, kStall, Verdict::kStalled},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    lookAfter(milliseconds(0), {7, 7, 7, 7}, kIdle);
    lookAfter(milliseconds(0), row.first, row.situation);
    EXPECT_EQ(lookAfter(row.after, row.second, row.situation), row.verdict);
  }
}

TEST_F(StallWatchTest, StandingAtTheEndIsALostEndOnlyWherePlaybackCanEnd) {
  struct Row {
    const char* name;
    gint64 position;
    Situation situation;
    milliseconds after;
    Verdict verdict;
  };
  const Row rows[] = {
      {"at the end", 10 * kSecond, kPlaying, kLostEnd, Verdict::kLostEnd},
      {"a tenth before it", 10 * kSecond - kSecond / 10, kPlaying, kLostEnd, Verdict::kLostEnd},
      {"further away", 10 * kSecond - kSecond / 10 - 1, kPlaying, kLostEnd, Verdict::kFine},
      {"not for long", 10 * kSecond, kPlaying, kLostEnd - milliseconds(1), Verdict::kFine},
      {"a seek is under way",
       10 * kSecond,
       {true, false, 10 * GST_SECOND, false},
       kLostEnd,
       Verdict::kFine},
      {"no known duration",
       10 * kSecond,
       {true, true, GST_CLOCK_TIME_NONE, false},
       kLostEnd,
       Verdict::kFine},
      {"no position", -1, kPlaying, kLostEnd, Verdict::kFine},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    lookAfter(milliseconds(0), {7, 7, 7, 7}, kIdle);
    lookAfter(milliseconds(0), {row.position, 0, 0, 0}, row.situation);
    EXPECT_EQ(lookAfter(row.after, {row.position, 0, 0, 0}, row.situation), row.verdict);
  }
}

TEST_F(StallWatchTest, RestartGivesTheFullTimeAgain) {
  lookAfter(milliseconds(0), {1, 1, 1, 0}, kPlaying);
  now_ += kStall - milliseconds(1);
  watch_.restart();
  EXPECT_EQ(lookAfter(kStall - milliseconds(1), {1, 1, 1, 0}, kPlaying), Verdict::kFine);
  EXPECT_EQ(lookAfter(milliseconds(1), {1, 1, 1, 0}, kPlaying), Verdict::kStalled);
}

TEST_F(StallWatchTest, AnEndLongBeforeTheDurationIsEarly) {
  struct Row {
    const char* name;
    gint64 position;
    double rate;
    bool early;
  };
  const GstClockTime duration = 100 * GST_SECOND;
  const Row rows[] = {
      {"before the last two seconds and a hundredth", 97 * kSecond - 1, 1.0, true},
      {"within them", 97 * kSecond, 1.0, false},
      {"a fast look may have missed the rest", 91 * kSecond, 4.0, false},
      {"but not all of it", 90 * kSecond, 4.0, true},
      {"slow playback has the same two seconds", 97 * kSecond, 0.5, false},
      {"never seen playing", -1, 1.0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    lookAfter(milliseconds(1), {row.position, 0, 0, 0}, kIdle);
    EXPECT_EQ(watch_.endsEarly(duration, row.rate), row.early);
  }
  watch_.restartAt(20 * GST_SECOND);
  EXPECT_TRUE(watch_.endsEarly(duration, 1.0));
}

TEST_F(StallWatchTest, StepsOfLoadingHaveLimitsThatBeginOnce) {
  EXPECT_FALSE(watch_.isAnotherStreamOverdue() || watch_.isSelectionOverdue());
  watch_.awaitAnotherStream();
  now_ += milliseconds(1000);
  watch_.awaitAnotherStream();
  watch_.awaitSelection();
  now_ += milliseconds(501);
  EXPECT_TRUE(watch_.isAnotherStreamOverdue());
  EXPECT_TRUE(watch_.isSelectionAwaited());
  EXPECT_FALSE(watch_.isSelectionOverdue());
  now_ += milliseconds(1500);
  EXPECT_TRUE(watch_.isSelectionOverdue());
  watch_.awaitNothing();
  EXPECT_FALSE(watch_.isAnotherStreamOverdue() || watch_.isSelectionAwaited());
  EXPECT_FALSE(watch_.isHeldEndOverdue(std::nullopt));
  EXPECT_FALSE(watch_.isHeldEndOverdue(now_ - milliseconds(300)));
  EXPECT_TRUE(watch_.isHeldEndOverdue(now_ - milliseconds(301)));
}

}  // namespace
