#include "platform/gstreamer/url/pending_seek.h"

#include <gtest/gtest.h>

namespace {

using vexa_gst::PendingSeek;
using Target = PendingSeek::Target;

constexpr GstClockTime kSecond = GST_SECOND;

TEST(PendingSeek, EndLaunchesTheLastOfTheQueuedRequests) {
  PendingSeek seek;
  seek.begin();
  seek.queue({3 * kSecond, std::nullopt});
  seek.queue({std::nullopt, 2.0});
  seek.queue({5 * kSecond, std::nullopt});
  EXPECT_EQ(seek.queuedPosition(), 5 * kSecond);

  const Target next = seek.end();
  EXPECT_EQ(next.position, 5 * kSecond);
  EXPECT_EQ(next.rate, 2.0);
  EXPECT_FALSE(seek.isActive());

  // The next one is launched with nothing left of the queue.
  seek.begin();
  const Target none = seek.end();
  EXPECT_FALSE(none.position || none.rate);
  EXPECT_EQ(seek.queuedPosition(), std::nullopt);
}

TEST(PendingSeek, OwedReportsOutliveTheSeeksInBetween) {
  PendingSeek seek;
  seek.begin();
  seek.oweSeek();
  seek.queue({kSecond, std::nullopt});
  seek.oweSeek();
  seek.end();
  seek.begin();
  seek.oweRate();
  seek.end();
  const PendingSeek::Owed owed = seek.takeOwed();
  EXPECT_EQ(owed.seeks, 2u);
  EXPECT_TRUE(owed.rate);
  EXPECT_EQ(seek.owed().seeks, 0u);
  EXPECT_FALSE(seek.owed().rate);
}

TEST(PendingSeek, ForgettingARateKeepsTheSeeks) {
  PendingSeek seek;
  seek.oweSeek();
  seek.oweRate();
  seek.forgetRate();
  EXPECT_EQ(seek.owed().seeks, 1u);
  EXPECT_FALSE(seek.owed().rate);
}

}  // namespace
