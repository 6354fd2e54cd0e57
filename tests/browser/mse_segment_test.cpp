// Byte streams of Media Source Extensions, sound and hostile.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "apps/browser/page/mse/segment_parser.h"
#include "tests/browser/segments.h"
#include "tests/fuzz/segment_targets.h"

namespace {

using namespace browser::mse;
using namespace segments;

// Writes down what comes, times in milliseconds:
//   init 1500 | video avc1 9 320x240 eng
//   0: 100+40 @80 key 00000001...
struct Notes final : SegmentReceiver {
  std::string text;
  bool accepts = true;

  bool onInitSegment(const InitSegment& segment) override {
    text += "init " + std::to_string(std::lround(segment.duration * 1000));
    for (const TrackInfo& track : segment.tracks) {
      const StreamDescription& is = *track.description;
      text += " | " + std::to_string(track.id) + " " + is.name + " " + std::to_string(is.codec) +
              " " + std::to_string(is.kind == StreamKind::kVideo ? is.width : is.rate) + "/" +
              std::to_string(is.kind == StreamKind::kVideo ? is.height : is.channels) + " " +
              track.language;
    }
    text += "\n";
    return accepts;
  }

  void onFrame(size_t track, CodedFrame frame) override {
    const auto ms = [](double seconds) { return std::to_string(std::lround(seconds * 1000)); };
    text += std::to_string(track) + ": " + ms(frame.presentation_time) + "+" + ms(frame.duration) +
            " @" + ms(frame.decode_time) + (frame.is_key ? " key " : " ");
    const size_t size = frame.bytes.size();
    frame.bytes.resize(size > 40 ? 4 : size);  // a long frame by its beginning and its size
    for (const uint8_t byte : frame.bytes) {
      const bool is_readable = byte > ' ' && byte < 127;
      char digits[8];
      snprintf(digits, sizeof digits, is_readable ? "%c" : "%02X", byte);
      text += digits;
    }
    text += size > 40 ? "..." + std::to_string(size) + "\n" : "\n";
  }
};

// What a stream yields when it comes in pieces of `piece` bytes; "broken" at the end when it was
// refused.
std::string parsed(Container container, const Bytes& stream, size_t piece = SIZE_MAX) {
  const auto parser = makeSegmentParser(container);
  Notes notes;
  for (size_t at = 0; at < stream.size(); at += std::min(piece, stream.size() - at)) {
    const size_t size = std::min(piece, stream.size() - at);
    // A copy of its own size, so that a sanitizer sees what is read beyond it.
    const std::vector<char> part(stream.begin() + static_cast<std::ptrdiff_t>(at),
                                 stream.begin() + static_cast<std::ptrdiff_t>(at + size));
    if (!parser->parse(reinterpret_cast<const uint8_t*>(part.data()), size, &notes)) {
      return notes.text + "broken";
    }
  }
  return notes.text + (parser->isInMediaSegment() ? "more" : "");
}

const Bytes kVideoInit = mp4Init({{1}});

TEST(MseSegments, PiecesOfAnySizeGiveTheSameFrames) {
  struct Case {
    const char* name;
    Container container;
    Bytes stream;
    const char* expected;
  };
  const Bytes edits = box("edts", box("elst", u32(0) + u32(2) + u32(50) + u32(0xFFFFFFFF) +
                                                  u32(1 << 16) + u32(0) + u32(40) + u32(1 << 16)));
  const std::vector<Frame> reordered = {{100, true, 100}, {100, false, 200}, {100, false, 0}};
  const Bytes sets = u32(2) + "\x67T" + u32(2) + "\x65k";
  // 32 kbit/s at 44.1 kHz, one channel: 104 bytes.
  const Bytes mp3 = "\xFF\xFB\x10\xC4" + Bytes(100, '\0');
  const Bytes adts = Bytes("\xFF\xF1\x50\x40\x02\x1F\xFC", 7) + "123456789";
  const Bytes stereo = Bytes("\xFF\xF1\x50\x80\x02\x1F\xFC", 7) + "123456789";
  const Case cases[] = {
      {"parameter sets go before key frames only", Container::kIsoBmff,
       mp4Init({{1}}, 1500) + mp4Fragment(1, 2000, run(3, 2)),
       "init 1500 | 1 avc1 9 320/240 eng\n"
       "0: 2000+100 @2000 key 00000001gS00000001hP00000001Aabc\n"
       "0: 2100+100 @2100 00000001Aabc\n"
       "0: 2200+100 @2200 key 00000001gS00000001hP00000001Aabc\n"},
      {"a delimiter stays first; sets of the frame itself do for it", Container::kIsoBmff,
       kVideoInit + mp4Fragment(1, 0,
                                {{100, true, 0, u32(2) + "\x09\x30" + u32(2) + "\x65k"},
                                 {100, true, 0, sets}}),
       "init 0 | 1 avc1 9 320/240 eng\n"
       "0: 0+100 @0 key 0000000109000000001gS00000001hP00000001ek\n"
       "0: 100+100 @100 key 00000001gT00000001ek\n"},
      {"presentation times are reordered and shifted by the edit list", Container::kIsoBmff,
       mp4Init({{7, false, edits}}) + mp4Fragment(7, 0, reordered),
       "init 0 | 7 avc1 9 320/240 eng\n"
       "0: 110+100 @10 key 00000001gS00000001hP00000001Aabc\n"
       "0: 310+100 @110 00000001Aabc\n"
       "0: 210+100 @210 00000001Aabc\n"},
      {"sound gets a header, and is always a key frame", Container::kIsoBmff,
       mp4Init({{1, true}}) + mp4Fragment(1, 0, {{23, false, 0, "raw"}}),
       "init 0 | 1 mp4a 4 44100/2 eng\n"
       "0: 0+23 @0 key FFF1P8001_FCraw\n"},
      {"boxes between segments are passed over; tracks alternate", Container::kIsoBmff,
       mp4Init({{1}, {2, true}}) + box("styp", "msdh") + box("sidx", Bytes(40, 'x')) +
           mp4Fragment(2, 0, {{23, true, 0, "s"}}) + box("emsg", "") + mp4Fragment(1, 0, run(1, 1)),
       "init 0 | 1 avc1 9 320/240 eng | 2 mp4a 4 44100/2 eng\n"
       "1: 0+23 @0 key FFF1P80011FFCs\n"
       "0: 0+100 @0 key 00000001gS00000001hP00000001Aabc\n"},
      {"blocks last until the next one", Container::kWebm,
       webmInit(webmTrack(1, false, "V_VP9") + webmTrack(2, true, "A_OPUS"), 3000) +
           cluster(1000, simpleBlock(1, 0, true) + simpleBlock(2, 0, false, "s") +
                             simpleBlock(1, 40, false) + simpleBlock(1, 80, false)),
       "init 3000 | 1 V_VP9 8 320/240 eng | 2 A_OPUS 6 48000/2 eng\n"
       "0: 1000+40 @1000 key 82frame\n"
       "0: 1040+40 @1040 82frame\n"
       "0: 1080+40 @1080 82frame\n"
       "1: 1000+20 @1000 key s\n"},
      {"MPEG audio between its tags", Container::kMpegAudio,
       Bytes("ID3\x03\0\0\0\0\0\x05", 10) + "hello" + mp3 + mp3 + "TAG" + Bytes(125, 'x'),
       "init 0 | 1 mp3 3 44100/1 \n"
       "0: 0+26 @0 key FFFB10C4...104\n"
       "0: 26+26 @26 key FFFB10C4...104\n"},
      {"AAC with headers, and a change of its format", Container::kAdts, adts + stereo,
       "init 0 | 1 aac 4 44100/1 \n"
       "0: 0+23 @0 key FFF1P@021FFC123456789\n"
       "init 0 | 1 aac 4 44100/2 \n"
       "0: 23+23 @23 key FFF1P80021FFC123456789\n"},
      {"a group says its duration and what it refers to", Container::kWebm,
       webmInit(webmTrack(1, false, "V_VP9")) + element(0xEC, "filler") +
           cluster(0, element(0xA0, element(0xA1, u8(0x81) + u16(5) + u8(0) + "k") +
                                        element(0x9B, u8(70))) +
                          element(0xA0, element(0xA1, u8(0x81) + u16(75) + u8(0x80) + "d") +
                                            element(0xFB, u8(1)))) +
           element(0x1C53BB6B, "cues"),
       "init 0 | 1 V_VP9 8 320/240 eng\n"
       "0: 5+70 @5 key k\n"
       "0: 75+70 @75 d\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const size_t piece : {SIZE_MAX, size_t{1}, size_t{7}, size_t{100}}) {
      EXPECT_EQ(parsed(c.container, c.stream, piece), c.expected) << "pieces of " << piece;
    }
  }
}

TEST(MseSegments, AnUnfinishedClusterGivesItsFramesAtAReset) {
  const Bytes whole = webmInit(webmTrack(1, false, "V_VP9")) + u32(0x1F43B675) +
                      u64(UINT64_MAX >> 7) + element(0xE7, u8(0)) + simpleBlock(1, 0, true) +
                      simpleBlock(1, 40, false);
  const auto parser = makeSegmentParser(Container::kWebm);
  Notes notes;
  ASSERT_TRUE(parser->parse(reinterpret_cast<const uint8_t*>(whole.data()), whole.size(), &notes));
  EXPECT_TRUE(parser->isInMediaSegment());
  notes.text.clear();
  parser->reset(&notes);
  EXPECT_EQ(notes.text, "0: 40+40 @40 82frame\n");
  EXPECT_FALSE(parser->isInMediaSegment());
}

Bytes patched(Bytes stream, const char* after, size_t skip, const Bytes& bytes) {
  const size_t at = stream.find(after) + strlen(after) + skip;
  return stream.replace(at, bytes.size(), bytes);
}

TEST(MseSegments, BrokenStreamsAreRefusedAndNothingBeyondThemIsRead) {
  const Bytes fragment = mp4Fragment(1, 0, run(2, 1));
  const Bytes moof = fragment.substr(0, fragment.find("mdat") - 4);
  const Bytes webm = webmInit(webmTrack(1, false, "V_VP9"));
  struct Case {
    const char* name;
    Container container;
    Bytes stream;
  };
  const Case cases[] = {
      {"garbage", Container::kIsoBmff, "this is no media at all"},
      {"a fragment before its movie", Container::kIsoBmff, fragment},
      {"data before its movie", Container::kIsoBmff, box("mdat", "x")},
      {"a box smaller than its header", Container::kIsoBmff, kVideoInit + u32(7) + "free"},
      {"a large size below its header", Container::kIsoBmff,
       kVideoInit + u32(1) + "free" + u64(15)},
      {"a large size that wraps", Container::kIsoBmff,
       kVideoInit + u32(1) + "free" + u64(UINT64_MAX)},
      {"a fragment of gigabytes", Container::kIsoBmff, kVideoInit + u32(0xF0000000) + "moof"},
      {"a movie without fragments", Container::kIsoBmff, patched(kVideoInit, "mvex", -4, "free")},
      {"a track without a timescale", Container::kIsoBmff, mp4Init({{1, false, "", 0}})},
      {"an unknown track in a movie", Container::kIsoBmff, patched(kVideoInit, "trex", 4, u32(9))},
      {"an H.264 entry without its record", Container::kIsoBmff,
       patched(kVideoInit, "avcC", -4, "free")},
      {"parameter sets beyond their record", Container::kIsoBmff,
       patched(kVideoInit, "avcC", 6, u16(9999))},
      {"data of another place", Container::kIsoBmff,
       kVideoInit + patched(fragment, "tfhd", 0, u32(0x000001))},
      {"an entry that the movie lacks", Container::kIsoBmff,
       kVideoInit + patched(fragment, "tfhd", 0, u32(0x000002))},
      {"samples before their data", Container::kIsoBmff,
       kVideoInit + patched(fragment, "trun", 8, u32(0))},
      {"samples beyond their data", Container::kIsoBmff,
       kVideoInit + patched(fragment, "trun", 16, u32(4000))},
      {"millions of samples without a byte", Container::kIsoBmff,
       kVideoInit + patched(fragment, "trun", 0, u32(0) + u32(0x7FFFFFFF))},
      {"a unit beyond its frame", Container::kIsoBmff,
       kVideoInit + patched(fragment, "mdat", 0, u32(5))},
      {"a second fragment instead of data", Container::kIsoBmff, kVideoInit + moof + moof},
      {"a second movie instead of data", Container::kIsoBmff, kVideoInit + moof + kVideoInit},
      {"no frame of MPEG audio", Container::kMpegAudio, "this is no media at all"},
      {"an AAC frame below its header", Container::kAdts,
       Bytes("\xFF\xF1\x50\x40\0\x1F\xFC", 7) + "abc"},
      {"no EBML", Container::kWebm, "this is no media at all"},
      {"a cluster before its headers", Container::kWebm, cluster(0, "")},
      {"a block beyond its cluster", Container::kWebm,
       webm + element(0x1F43B675, u8(0xA3) + u64(uint64_t{1} << 56 | 1000))},
      {"laced frames", Container::kWebm,
       webm + cluster(0, element(0xA3, u8(0x81) + u16(0) + u8(0x02) + "xx"))},
      {"a block cut short", Container::kWebm, webm + cluster(0, element(0xA3, u8(0x81)))},
      {"headers of gigabytes", Container::kWebm,
       webm + u32(0x1654AE6B) + u64(uint64_t{1} << 56 | 0xF0000000)},
      {"ticks that last no time", Container::kWebm, patched(webm, "\x2A\xD7\xB1", 8, u32(0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const size_t piece : {SIZE_MAX, size_t{1}}) {
      const std::string notes = parsed(c.container, c.stream, piece);
      ASSERT_GE(notes.size(), 6u);
      EXPECT_EQ(notes.substr(notes.size() - 6), "broken");
    }
  }
}

TEST(MseSegments, AStreamCutAnywhereIsIncompleteOrBrokenAndGivesNothingElse) {
  const std::pair<Container, Bytes> streams[] = {
      {Container::kIsoBmff, mp4Init({{1}, {2, true}}) + mp4Fragment(1, 0, run(2, 2))},
      {Container::kWebm, webmInit(webmTrack(1, false, "V_VP9")) +
                             cluster(0, simpleBlock(1, 0, true) + simpleBlock(1, 40, true))},
  };
  for (const auto& [container, stream] : streams) {
    const std::string whole = parsed(container, stream);
    for (size_t size = 0; size < stream.size(); ++size) {
      std::string part = parsed(container, stream.substr(0, size));
      ASSERT_EQ(part.find("broken"), std::string::npos) << size;
      part = part.substr(0, part.find("more"));
      ASSERT_EQ(whole.compare(0, part.size(), part), 0) << size;
    }
  }
}

TEST(MseSegments, WhatFuzzingStartedFromOrHasFoundKeepsEveryPromise) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(FUZZ_CORPUS)) {
    SCOPED_TRACE(entry.path().filename());
    std::ifstream file(entry.path(), std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    fuzzSegments(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++count;
  }
  EXPECT_GT(count, 0);
}

TEST(MseSegments, ARefusedInitializationSegmentBreaksTheStream) {
  const auto parser = makeSegmentParser(Container::kIsoBmff);
  Notes notes;
  notes.accepts = false;
  EXPECT_FALSE(parser->parse(reinterpret_cast<const uint8_t*>(kVideoInit.data()), kVideoInit.size(),
                             &notes));
}

}  // namespace
