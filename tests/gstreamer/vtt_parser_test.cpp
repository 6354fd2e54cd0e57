#include "platform/gstreamer/url/vtt_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VttParser, TextOfBlocks) {
  using namespace std::string_literals;
  struct Row {
    std::string block;
    const char* text;
  };
  const Row rows[] = {
      {"\n\ncue", "cue"},
      {"7\n\ntwo\nlines", "two\nlines"},
      {"7\nline:0 align:start\n<b>cue</b>", "<b>cue</b>"},
      {"\n\ncue\0"s, "cue"},
      {"nothing but text", "nothing but text"},
      {"text\nof two lines", "text\nof two lines"},
      {"text\nof three\nlines", "text\nof three\nlines"},
      {"7\n:0\ncue", "7\n:0\ncue"},
      {"7\n\n", ""},
      {"", ""},
      {"\x20\0\x0f\x10"s, ""},
      {"\n\n\xff", ""},
      {"\n\n" + std::string(65536, 'x'), ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(vexa_gst::vttText(row.block), row.text) << row.block;
  }
}

}  // namespace
