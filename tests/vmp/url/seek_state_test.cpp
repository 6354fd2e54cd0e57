// The orders in which a seek's call, its end and other seeks can meet, one step at a time.
#include "vmp/url/seek_state.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using vexa::SeekState;

// What a report on the engine's own thread sees.
SeekState::End endOnEngineThread(SeekState& state) {
  SeekState::End end = {};
  std::thread([&] { end = state.beginEnd(); }).join();
  return end;
}

TEST(SeekState, EndOfTheEarlierSeekAndOfTheNewOneInsideItsCallLeaveNothingPending) {
  SeekState state;
  const uint32_t first = state.beginCall(1);
  state.finishCall(first, 1, true);
  const uint32_t second = state.beginCall(7);
  for (const double position : {1.0, 7.0}) {
    const SeekState::End end = endOnEngineThread(state);
    EXPECT_EQ(end.position, position);
    EXPECT_FALSE(end.inside_call);
    state.finishEnd(end.seek);
  }
  EXPECT_FALSE(state.finishCall(second, 7, true));
  EXPECT_EQ(state.target(), std::nullopt);
}

TEST(SeekState, EndThatIsBeingNotifiedKeepsASeekThatIsAcceptedMeanwhile) {
  SeekState state;
  state.finishCall(state.beginCall(1), 1, true);
  const SeekState::End end = state.beginEnd();
  EXPECT_EQ(state.target(), 1.0) << "pending until the listener was notified";
  state.finishCall(state.beginCall(9), 9, true);
  state.finishEnd(end.seek);
  EXPECT_EQ(state.target(), 9.0);
  state.finishEnd(state.beginEnd().seek);
  EXPECT_EQ(state.target(), std::nullopt);
}

TEST(SeekState, RefusedSeekLeavesTheEarlierOneAndKeepsNoTarget) {
  SeekState state;
  state.finishCall(state.beginCall(1), 1, true);
  EXPECT_FALSE(state.finishCall(state.beginCall(5), 5, false));
  EXPECT_EQ(state.target(), 1.0);
  const SeekState::End end = endOnEngineThread(state);
  EXPECT_EQ(end.position, 1.0);
  state.finishEnd(end.seek);
  EXPECT_EQ(endOnEngineThread(state).position, std::nullopt) << "an end without a seek";
}

TEST(SeekState, EndInsideTheCallOnItsOwnThreadWaitsForTheResult) {
  for (const bool accepted : {true, false}) {
    SeekState state;
    const uint32_t seek = state.beginCall(5);
    EXPECT_TRUE(state.beginEnd().inside_call);
    EXPECT_TRUE(state.finishCall(seek, 5, accepted)) << accepted;
    EXPECT_EQ(state.target(), std::nullopt) << accepted;
    EXPECT_FALSE(state.finishCall(state.beginCall(6), 6, accepted)) << "only once";
  }
}

TEST(SeekState, EndDuringTwoCallsBelongsToTheOneThatBeganFirst) {
  SeekState state;
  const uint32_t first = state.beginCall(1);
  const uint32_t second = state.beginCall(2);
  const SeekState::End end = endOnEngineThread(state);
  EXPECT_EQ(end.position, 1.0);
  EXPECT_FALSE(state.finishCall(second, 2, true));
  EXPECT_EQ(state.target(), 2.0);
  state.finishEnd(end.seek);
  state.finishCall(first, 1, true);
  EXPECT_EQ(state.target(), 2.0) << "the first is over";
  state.finishEnd(endOnEngineThread(state).seek);
  EXPECT_EQ(state.target(), std::nullopt);
}

// A listener seeks inside onSeekComplete while the browser's thread has not returned from the seek
// that the event is about.
TEST(SeekState, CallThatReturnsAfterALaterSeekHasEndedLeavesNothingPending) {
  SeekState state;
  const uint32_t first = state.beginCall(5);
  const SeekState::End end = endOnEngineThread(state);
  state.finishCall(state.beginCall(9), 9, true);
  EXPECT_EQ(state.target(), 9.0);
  state.finishEnd(end.seek);
  state.finishEnd(endOnEngineThread(state).seek);
  state.finishCall(first, 5, true);
  EXPECT_EQ(state.target(), std::nullopt);
}

}  // namespace
