#include "platform/gstreamer/mse/mse_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vexa_gst::GstRef;
using vexa_gst::MseCodec;
using vexa_gst::ParsedFrame;

std::string bytesOf(std::initializer_list<unsigned> values) {
  std::string bytes;
  for (const unsigned value : values) {
    bytes += static_cast<char>(value);
  }
  return bytes;
}

ParsedFrame parsed(MseCodec codec, const std::string& bytes) {
  ParsedFrame frame;
  frame.parse(codec, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return frame;
}

std::string copyOf(MseCodec codec, const std::string& bytes) {
  const GstRef<GstBuffer> buffer = parsed(codec, bytes).copy();
  std::string copy(gst_buffer_get_size(buffer.get()), '\0');
  gst_buffer_extract(buffer.get(), 0, copy.data(), copy.size());
  return copy;
}

std::string capsOf(int engine_id, VexaMseFrameType_e kind, int rate, int channels,
                   const std::string& bytes) {
  const vexa_gst::MseDescription description{vexa_gst::findMseCodec(kind, engine_id), rate,
                                             channels};
  GstRef<GstCaps> caps;
  const bool is_described = parsed(description.codec->codec, bytes).describe(description, &caps);
  return is_described ? vexa_gst::takeText(gst_caps_to_string(caps.get())) : "refused";
}

class MseFrame : public testing::Test {
 protected:
  static void SetUpTestSuite() { gst_init(nullptr, nullptr); }
};

const std::string kStart = bytesOf({0, 0, 0, 1});
const std::string kShortStart = bytesOf({0, 0, 1});
const std::string kAdts = bytesOf({0xFF, 0xF1, 0x4C, 0x80, 0x01, 0x1F, 0xFC});

TEST_F(MseFrame, PlausibleByTheFirstBytes) {
  struct Case {
    const char* name;
    MseCodec codec;
    std::string bytes;
    bool is_plausible;
  };
  const Case cases[] = {
      {"a start code", MseCodec::kH264, kStart + "x", true},
      {"a short start code", MseCodec::kHevc, kShortStart + "x", true},
      {"half a start code", MseCodec::kH264, bytesOf({0, 0}), false},
      {"one unit with a length", MseCodec::kH264, bytesOf({0, 0, 0, 2, 7, 7}), true},
      {"a length that looks like a start code", MseCodec::kH264,
       bytesOf({0, 0, 1, 0}) + std::string(256, 'x'), true},
      {"two units", MseCodec::kHevc, bytesOf({0, 0, 0, 1, 7, 0, 0, 0, 2, 7, 7}), true},
      {"a length beyond the frame", MseCodec::kH264, bytesOf({0, 0, 0, 3, 7, 7}), false},
      {"bytes after the last unit", MseCodec::kH264, bytesOf({0, 0, 0, 2, 7, 7, 0}), false},
      {"a unit without bytes", MseCodec::kH264, bytesOf({0, 0, 0, 0}), false},
      {"a length of 4 GiB", MseCodec::kH264, bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 7}), false},
      {"MPEG video wants a start code", MseCodec::kMpegVideo, bytesOf({0, 0, 0, 2, 7, 7}), false},
      {"VP9's marker", MseCodec::kVp9, bytesOf({0x82}), true},
      {"not VP9's marker", MseCodec::kVp9, bytesOf({0x42}), false},
      {"MPEG audio", MseCodec::kMpegAudio, bytesOf({0xFF, 0xFB, 0x90, 0}), true},
      {"ADTS is not MPEG audio", MseCodec::kMpegAudio, kAdts, false},
      {"AC-3", MseCodec::kAc3, bytesOf({0x0B, 0x77, 0, 0, 0, 0x40}), true},
      {"AC-3 in the other byte order", MseCodec::kAc3, bytesOf({0x77, 0x0B, 0, 0, 0, 0}), true},
      {"AC-3 cut in its head", MseCodec::kAc3, bytesOf({0x0B, 0x77, 0, 0, 0}), false},
      {"AAC has no mark", MseCodec::kAac, "x", true},
      {"no codec", MseCodec::kUnknown, "x", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parsed(c.codec, c.bytes).isPlausible(), c.is_plausible) << c.name;
  }
}

TEST_F(MseFrame, CopyWritesStartCodesOverLengths) {
  EXPECT_EQ(copyOf(MseCodec::kH264, bytesOf({0, 0, 0, 1, 7, 0, 0, 0, 2, 8, 9})),
            kStart + "\x07" + kStart + "\x08\x09");
  EXPECT_EQ(copyOf(MseCodec::kH264, kStart + kShortStart + "x"), kStart + kShortStart + "x");
  EXPECT_EQ(copyOf(MseCodec::kUnknown, bytesOf({0, 0, 0, 2, 7, 8})), bytesOf({0, 0, 0, 2, 7, 8}));
}

TEST_F(MseFrame, UnitsOfTheFrameBeforeAreForgotten) {
  ParsedFrame frame;
  const std::string units = bytesOf({0, 0, 0, 2, 7, 8});
  frame.parse(MseCodec::kH264, reinterpret_cast<const unsigned char*>(units.data()), units.size());
  const std::string vp9 = bytesOf({0x82, 1, 2, 3, 4, 5});
  frame.parse(MseCodec::kVp9, reinterpret_cast<const unsigned char*>(vp9.data()), vp9.size());
  const GstRef<GstBuffer> copy = frame.copy();
  EXPECT_EQ(gst_buffer_memcmp(copy.get(), 0, vp9.data(), vp9.size()), 0);
}

TEST_F(MseFrame, CapsFollowTheFirstFrame) {
  constexpr auto kAudio = VEXA_MSE_FRAME_AUDIO;
  struct Case {
    const char* name;
    int engine_id;
    int rate;
    int channels;
    std::string bytes;
    const char* part;  // of the caps
  };
  const Case cases[] = {
      {"ADTS", 17, 0, 0, kAdts, "stream-format=(string)adts"},
      {"raw AAC", 17, 48000, 2, "x", "codec_data=(buffer)1190"},
      {"raw AAC, the last rate", 17, 7350, 1, "x", "codec_data=(buffer)1608"},
      {"raw AAC at no rate of AAC", 17, 12345, 2, "x", "refused"},
      {"raw AAC of 8 channels", 17, 48000, 8, "x", "refused"},
      {"raw AAC without channels", 17, 48000, 0, "x", "refused"},
      {"AC-3", 50, 0, 0, bytesOf({0x0B, 0x77, 0, 0, 0, 10 << 3}), "audio/x-ac3"},
      {"E-AC-3", 50, 0, 0, bytesOf({0x0B, 0x77, 0, 0, 0, 11 << 3}), "audio/x-eac3"},
      {"Opus", 51, 0, 2, "x", "channels=(int)2"},
      {"Opus of 3 channels", 51, 0, 3, "x", "refused"},
  };
  for (const Case& c : cases) {
    const std::string caps = capsOf(c.engine_id, kAudio, c.rate, c.channels, c.bytes);
    EXPECT_NE(caps.find(c.part), std::string::npos) << c.name << ": " << caps;
  }
}

}  // namespace
