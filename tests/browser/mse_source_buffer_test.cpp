// What appending, replacing and removing leave in a SourceBuffer.
#include "apps/browser/page/mse/source_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/browser/segments.h"

namespace {

using namespace browser::mse;
using namespace segments;

constexpr double kForever = std::numeric_limits<double>::infinity();

SourceBuffer::Outcome append(SourceBuffer* buffer, const Bytes& bytes) {
  return buffer->append(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// "[0 1000) [1500 2000)", in milliseconds.
std::string shown(const TimeRanges& ranges) {
  std::string text;
  for (const TimeRange& range : ranges) {
    text += (text.empty() ? "[" : " [") + std::to_string(std::lround(range.start * 1000)) + " " +
            std::to_string(std::lround(range.end * 1000)) + ")";
  }
  return text;
}

// The frames of the first track in the order in which they would be played, in milliseconds; key
// frames with "*".
std::string frames(const SourceBuffer& buffer) {
  std::string text;
  for (const auto& [key, group] : buffer.tracks().at(0).buffer.groups()) {
    for (const FramePtr& frame : group.frames) {
      text += (text.empty() ? "" : " ") +
              std::to_string(std::lround(frame->presentation_time * 1000)) +
              (frame->is_key ? "*" : "");
    }
  }
  return text;
}

const Bytes kInit = mp4Init({{1}});
Bytes video(uint64_t start, int count, int group) {
  return mp4Fragment(1, start, run(count, group));
}

TEST(MseSourceBuffer, FramesAreKeptReplacedAndRemovedWithWhatDependsOnThem) {
  struct Case {
    const char* name;
    std::function<void(SourceBuffer*)> act;  // after the initialization segment
    const char* expected;
    const char* ranges;
  };
  const Case cases[] = {
      {"segments in any order",
       [](SourceBuffer* b) { append(b, video(1000, 2, 2) + video(0, 2, 2)); }, "0* 100 1000* 1100",
       "[0 200) [1000 1200)"},
      {"nothing before a key frame",
       [](SourceBuffer* b) {
         append(b, mp4Fragment(1, 0, {{100, false}, {100, true}, {100, false}}));
       },
       "100* 200", "[100 300)"},
      {"a jump demands a key frame",
       [](SourceBuffer* b) {
         append(b, video(0, 2, 2) + mp4Fragment(1, 900, {{100, false}, {100, true}}));
       },
       "0* 100 1000*", "[0 200) [1000 1100)"},
      {"a replaced frame takes its group's rest along",
       [](SourceBuffer* b) {
         append(b, video(0, 6, 6));
         b->resetParser();
         append(b, video(200, 2, 2));
       },
       "0* 100 200* 300", "[0 400)"},
      {"a replacement is no longer than its frames",
       [](SourceBuffer* b) {
         append(b, video(0, 6, 2));
         b->resetParser();
         append(b, video(200, 2, 2));
       },
       "0* 100 200* 300 400* 500", "[0 600)"},
      {"a group that goes on after its end was replaced is not continued",
       [](SourceBuffer* b) {
         append(b, video(0, 4, 4));
         b->remove(0.2, 0.3);
         append(b, mp4Fragment(1, 400, {{100, false}, {100, true}}));
       },
       "0* 100 500*", "[0 200) [500 600)"},
      {"B frames stay with their key frame",
       [](SourceBuffer* b) {
         append(b, mp4Fragment(1, 0, {{100, true, 100}, {100, false, 200}, {100, false, 0}}));
       },
       "100* 300 200", "[100 400)"},
      {"removing leaves what began before",
       [](SourceBuffer* b) {
         append(b, video(0, 8, 2));
         b->remove(0.15, 0.35);
       },
       "0* 100 400* 500 600* 700", "[0 200) [400 800)"},
      {"removing to infinity",
       [](SourceBuffer* b) {
         append(b, video(0, 8, 2));
         b->remove(0.4, kForever);
       },
       "0* 100 200* 300", "[0 400)"},
      {"the window drops frames and what depends on them",
       [](SourceBuffer* b) {
         b->setAppendWindow(0.1, 0.55);
         append(b, video(0, 8, 2));
       },
       "200* 300 400*", "[200 500)"},
      {"the window drops what comes before 0",
       [](SourceBuffer* b) {
         b->setTimestampOffset(-0.25);
         append(b, video(0, 6, 1));
       },
       "50* 150* 250*", "[50 350)"},
      {"an offset moves what is appended after it",
       [](SourceBuffer* b) {
         append(b, video(0, 2, 2));
         b->setTimestampOffset(5);
         append(b, video(0, 2, 2));
       },
       "0* 100 5000* 5100", "[0 200) [5000 5200)"},
      {"a sequence goes on where it ended",
       [](SourceBuffer* b) {
         b->setMode(true);
         append(b, video(7000, 2, 2) + video(3000, 2, 2));
       },
       "0* 100 200* 300", "[0 400)"},
      {"a sequence goes on at the offset",
       [](SourceBuffer* b) {
         b->setMode(true);
         append(b, video(7000, 2, 2));
         b->setTimestampOffset(9);
         append(b, video(7000, 1, 1));
       },
       "0* 100 9000*", "[0 200) [9000 9100)"},
      {"a sequence after a reset",
       [](SourceBuffer* b) {
         b->setMode(true);
         append(b, video(50, 2, 2));
         b->resetParser();
         append(b, video(50, 2, 2));
       },
       "0* 100 200* 300", "[0 400)"},
      {"small gaps belong to a range",
       [](SourceBuffer* b) { append(b, video(0, 2, 2) + video(290, 2, 2)); }, "0* 100 290* 390",
       "[0 490)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SourceBuffer buffer({});
    ASSERT_TRUE(append(&buffer, kInit).has_init);
    c.act(&buffer);
    EXPECT_EQ(frames(buffer), c.expected);
    EXPECT_EQ(shown(buffer.buffered(false)), c.ranges);
  }
}

TEST(MseSourceBuffer, TracksCountTogetherAndTheLongestAtTheEnd) {
  SourceBuffer buffer({});
  append(&buffer, mp4Init({{1}, {2, true}}, 5000));
  EXPECT_EQ(buffer.duration(), 5);
  EXPECT_EQ(shown(buffer.buffered(false)), "");
  append(&buffer, video(100, 8, 8) + mp4Fragment(2, 0, run(10, 1)));
  EXPECT_EQ(shown(buffer.buffered(false)), "[100 900)");
  EXPECT_EQ(shown(buffer.buffered(true)), "[100 1000)");
  EXPECT_NEAR(buffer.highestEnd(), 1, 1e-9);
  EXPECT_NEAR(buffer.highestStart(), 0.9, 1e-9);
}

TEST(MseSourceBuffer, TheEarliestFrameOfAnyTrackBeginsASequence) {
  SourceBuffer buffer({});
  buffer.setMode(true);
  append(&buffer, mp4Init({{1}, {2, true}}));
  append(&buffer, mp4Fragment(1, 500, run(4, 4)) + mp4Fragment(2, 400, run(5, 1)));
  EXPECT_NEAR(buffer.timestampOffset(), -0.4, 1e-9);
  EXPECT_EQ(shown(buffer.buffered(false)), "[100 500)");
}

TEST(MseSourceBuffer, FramesThatGrowBeyondAllBoundsAreRefused) {
  SourceBuffer buffer({});
  // Two MiB of frames of a byte each, every one with parameter sets of 12 KiB.
  const Bytes set = "\x67" + Bytes(12 << 10, 'S');
  const Bytes record = Bytes("\x01\x4D\x40\x0D\xFC") + u8(0xE1) + u16(set.size()) + set + u8(0);
  const Mp4Track track = {1, false, "", 1000, box("avc1", Bytes(78, '\0') + box("avcC", record))};
  append(&buffer, mp4Init({track}));
  const std::vector<Frame> frames(20000, {1, true, 0, u8(1) + "e"});
  EXPECT_TRUE(append(&buffer, mp4Fragment(1, 0, frames)).is_broken);
  EXPECT_LT(buffer.tracks()[0].buffer.bytes(), size_t{65} << 20);
}

TEST(MseSourceBuffer, InitializationSegmentsMustFitTheTypeAndEachOther) {
  const Bytes vp8 = webmInit(webmTrack(1, false, "V_VP8"));
  const Bytes vp9 = webmInit(webmTrack(1, false, "V_VP9"));
  const Mp4Track hevc = {1, false, "", 1000,
                         box("hvc1", Bytes(78, '\0') + box("hvcC", Bytes(23, '\0')))};
  struct Case {
    const char* name;
    SegmentType type;
    std::vector<Bytes> segments;  // the last one decides
    bool is_taken;
  };
  const SegmentType any;
  const SegmentType only_video = {Container::kIsoBmff, true, false};
  const SegmentType webm = {Container::kWebm, true, true};
  const Case cases[] = {
      {"both", any, {mp4Init({{1}, {2, true}})}, true},
      {"no track", any, {mp4Init({})}, false},
      {"sound in a buffer for video", only_video, {mp4Init({{1}, {2, true}})}, false},
      {"a codec that is not played", webm, {vp8}, false},
      {"another id of the only track", any, {kInit, mp4Init({{5}})}, true},
      {"another codec", any, {kInit, mp4Init({hevc})}, false},
      {"a track less", any, {mp4Init({{1}, {2, true}}), kInit}, false},
      {"a track more", any, {kInit, mp4Init({{1}, {2, true}})}, false},
      {"other ids of several tracks",
       any,
       {mp4Init({{1, true}, {2, true}}), mp4Init({{1, true}, {3, true}})},
       false},
      {"frames between them", any, {kInit + video(0, 3, 3), kInit}, true},
      {"another container", any, {kInit, vp9}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SourceBuffer buffer(c.type);
    SourceBuffer::Outcome last;
    for (const Bytes& segment : c.segments) {
      last = append(&buffer, segment);
    }
    EXPECT_EQ(last.is_broken, !c.is_taken);
    EXPECT_EQ(last.has_init, c.is_taken);
  }
}

TEST(MseSourceBuffer, AChangeOfTypeTakesAnotherContainerAndCodecOnTheSameTimeline) {
  SourceBuffer buffer({});
  append(&buffer, kInit + video(0, 4, 2));
  buffer.changeType({Container::kWebm, true, false});
  const Bytes webm = webmInit(webmTrack(1, false, "V_VP9")) +
                     cluster(0, simpleBlock(1, 400, true) + simpleBlock(1, 500, false));
  EXPECT_TRUE(append(&buffer, webm).has_init);
  EXPECT_EQ(frames(buffer), "0* 100 200* 300 400* 500");
  EXPECT_EQ(buffer.tracks()[0].info.description->codec, 8);
  EXPECT_EQ(buffer.tracks()[0].buffer.groups().begin()->second.frames[0]->description->codec, 9);
}

TEST(MseSourceBuffer, AResetForgetsHalfASegmentAndKeepsItsWholeFrames) {
  SourceBuffer buffer({});
  const Bytes fragment = video(0, 4, 2);
  append(&buffer, kInit + fragment.substr(0, fragment.size() - 10));
  EXPECT_TRUE(buffer.isParsingMedia());
  buffer.resetParser();
  EXPECT_FALSE(buffer.isParsingMedia());
  EXPECT_EQ(frames(buffer), "0* 100");
  EXPECT_FALSE(append(&buffer, video(200, 2, 2)).is_broken);
  EXPECT_EQ(frames(buffer), "0* 100 200* 300");
}

TEST(MseSourceBuffer, RoomIsMadeWhereThePageDoesNotPlay) {
  const Bytes large = u32(4 << 20) + "\x41" + Bytes((4 << 20) - 1, 'x');
  const std::vector<Frame> frame = {{1000, true, 0, large}};
  constexpr size_t kMore = 4 << 20;
  struct Case {
    const char* name;
    std::vector<uint64_t> starts;  // of frames of a second and 4 MiB each
    double now;
    bool has_room;
    const char* left;
  };
  std::vector<uint64_t> first;
  std::vector<uint64_t> second;
  for (uint64_t i = 0; i < 15; ++i) {
    first.push_back(i * 1000);
    second.push_back((i < 8 ? i : i + 100) * 1000);
  }
  const Case cases[] = {
      {"what was played goes first", first, 8.5, true, "[4000 15000)"},
      {"what lies elsewhere goes next", second, 2.5, true, "[0 8000)"},
      {"what is being played stays", first, 2.5, false, "[0 15000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SourceBuffer buffer({});
    append(&buffer, kInit);
    for (const uint64_t start : c.starts) {
      ASSERT_TRUE(buffer.makeRoom(1000, 0));
      append(&buffer, mp4Fragment(1, start, frame));
    }
    EXPECT_EQ(buffer.makeRoom(kMore, c.now), c.has_room);
    EXPECT_EQ(shown(buffer.buffered(false)), c.left);
  }
  SourceBuffer sound({Container::kIsoBmff, false, true});
  EXPECT_FALSE(sound.makeRoom(13 << 20, 0));
}

}  // namespace
