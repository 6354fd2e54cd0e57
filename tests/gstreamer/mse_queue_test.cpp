#include "platform/gstreamer/mse/mse_queue.h"

#include <gtest/gtest.h>

namespace {

using vexa_gst::Fill;
using vexa_gst::GstRef;
using vexa_gst::MseQueue;

constexpr size_t kFrame = 100;
constexpr size_t kCost = 512;  // of bookkeeping, a frame

class MseQueueTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { gst_init(nullptr, nullptr); }

  bool push(uint64_t milliseconds) {
    if (!queue_.admits(kFrame)) {
      return false;
    }
    GstRef<GstBuffer> buffer(gst_buffer_new_allocate(nullptr, kFrame, nullptr));
    GST_BUFFER_PTS(buffer.get()) = milliseconds * GST_MSECOND;
    queue_.push({std::move(buffer), nullptr}, milliseconds * GST_MSECOND);
    return true;
  }

  MseQueue queue_{100 * (kFrame + kCost)};
};

TEST_F(MseQueueTest, FillFollowsTheQueuedTime) {
  EXPECT_EQ(queue_.fill(), Fill::kEmpty);
  const struct {
    uint64_t milliseconds;
    Fill fill;
  } steps[] = {{5000, Fill::kLow},   {5499, Fill::kLow},    {5500, Fill::kReady},
               {6999, Fill::kReady}, {7000, Fill::kEnough}, {14999, Fill::kEnough},
               {15000, Fill::kFull}};
  for (const auto& step : steps) {
    ASSERT_TRUE(push(step.milliseconds));
    EXPECT_EQ(queue_.fill(), step.fill) << step.milliseconds;
  }
  EXPECT_FALSE(push(15001));
  queue_.pop();
  queue_.pop();
  EXPECT_TRUE(push(15001));
}

TEST_F(MseQueueTest, BytesBoundFramesOfOneTime) {
  int count = 0;
  while (push(0)) {
    ++count;
    EXPECT_EQ(queue_.fill(), count < 50 ? Fill::kLow : Fill::kEnough) << count;
    ASSERT_LE(count, 100);
  }
  EXPECT_EQ(count, 100);
  // The refusal makes it full until something is taken out.
  EXPECT_EQ(queue_.fill(), Fill::kFull);
  queue_.pop();
  EXPECT_EQ(queue_.fill(), Fill::kEnough);
}

TEST_F(MseQueueTest, ClearForgetsTimesAndRefusals) {
  push(20000);
  push(31000);
  EXPECT_FALSE(push(32000));
  queue_.clear();
  EXPECT_EQ(queue_.fill(), Fill::kEmpty);
  push(0);
  push(500);
  EXPECT_EQ(queue_.fill(), Fill::kReady);
}

TEST_F(MseQueueTest, ReorderedFramesDoNotCountTwice) {
  for (const uint64_t milliseconds : {0, 120, 40, 80}) {
    push(milliseconds);
  }
  EXPECT_EQ(queue_.fill(), Fill::kLow);
  for (int i = 0; i < 4; ++i) {
    queue_.pop();
  }
  EXPECT_TRUE(queue_.empty());
  push(160);
  EXPECT_EQ(queue_.fill(), Fill::kLow);
}

}  // namespace
