#include "platform/gstreamer/url/box_walker.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Bytes = std::string;

Bytes number(std::uint64_t value, int size) {
  Bytes bytes;
  for (int i = size - 1; i >= 0; --i) {
    bytes.push_back(static_cast<char>(value >> (8 * i)));
  }
  return bytes;
}

Bytes box(const char* type, const Bytes& payload) {
  return number(payload.size() + 8, 4) + type + payload;
}

Bytes sized(std::uint32_t size, const char* type) { return number(size, 4) + type; }

Bytes index(std::uint32_t scale, std::uint16_t count, std::uint32_t length, bool is_long) {
  Bytes payload = number(is_long ? 0x01000000 : 0, 4) + number(1, 4) + number(scale, 4) +
                  Bytes(is_long ? 16 : 8, '\0') + number(count, 4);
  for (int i = 0; i < 2; ++i) {
    payload += number(1000, 4) + number(length, 4) + number(0, 4);
  }
  return box("sidx", payload);
}

TEST(BoxWalker, WhatTheDemuxerAssertsIsRefused) {
  const Bytes moof = box("moof", "header");
  const Bytes mdat = box("mdat", "data");
  struct Row {
    const char* name;
    Bytes body;
    bool passes;
  };
  const Row rows[] = {
      {"nothing", "", true},
      {"a segment", box("styp", "msdh") + moof + mdat + moof + mdat, true},
      {"a header", box("ftyp", "iso5") + box("moov", "tracks"), true},
      {"a box between", moof + box("free", "") + mdat, true},
      {"data up to the end", moof + sized(0, "mdat") + "data" + sized(0, "moof"), true},
      {"a size of 64 bits", sized(1, "mdat") + number(20, 8) + "data" + moof + mdat, true},
      {"an index", index(90000, 2, 90000, false) + moof + mdat, true},
      {"an index with long times", index(90000, 2, 90000, true), true},
      {"WebM", Bytes("\x1A\x45\xDF\xA3") + Bytes(100, '\0'), true},
      {"a box without a length", sized(0, "moof"), false},
      {"a box shorter than its header", sized(7, "free"), false},
      {"a long size that is short", sized(1, "free") + number(15, 8), false},
      {"two headers in a row", moof + moof, false},
      {"a header without its data", moof, false},
      {"an index without entries", index(90000, 0, 90000, false), false},
      {"an index with fewer entries", index(90000, 3, 90000, true), false},
      {"entries of length 0", index(90000, 2, 0, false), false},
      {"entries below a nanosecond", index(0xFFFFFFFF, 2, 2, true), false},
      {"an index of scale 0", index(0, 2, 90000, false), false},
      {"an index that is cut", box("sidx", "short"), false},
      {"an empty index", box("sidx", ""), false},
  };
  for (const Row& row : rows) {
    for (const std::size_t step : {std::size_t{1}, std::size_t{5}, row.body.size() + 1}) {
      vexa_gst::BoxWalker walker;
      bool passes = true;
      for (std::size_t place = 0; passes && place < row.body.size(); place += step) {
        const Bytes piece = row.body.substr(place, step);
        passes = walker.walk(piece.data(), piece.size());
      }
      EXPECT_EQ(passes && walker.canEnd(), row.passes) << row.name << ", steps of " << step;
    }
  }
}

TEST(BoxWalker, HeadersComeWithoutMedia) {
  const Bytes header = box("moov", "tracks") + index(90000, 2, 90000, false);
  const Bytes moof = box("moof", "header");
  vexa_gst::BoxWalker walker(false);
  EXPECT_TRUE(walker.walk(header.data(), header.size()));
  EXPECT_FALSE(walker.walk(moof.data(), moof.size()));
}

}  // namespace
