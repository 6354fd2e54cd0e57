#include "platform/gstreamer/url/limit_converter.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/gstreamer/read_through.h"

namespace {

using vexa_gst::AtLimit;

ReadBody readLimited(const std::string& body, std::size_t limit, AtLimit at_limit, bool is_over) {
  return readThrough(
      vexa_gst::makeLimitConverter(limit, at_limit, std::make_shared<std::atomic<bool>>(is_over)),
      body, 4);
}

TEST(LimitConverter, BodiesEndAtTheirLimit) {
  struct Row {
    const char* name;
    std::size_t limit;
    AtLimit at_limit;
    const char* text;
    bool fails;
  };
  const Row rows[] = {
      {"shorter", 11, AtLimit::kFail, "0123456789", false},
      {"as long", 10, AtLimit::kFail, "0123456789", false},
      {"longer", 9, AtLimit::kFail, "012345678", true},
      {"longer, ends", 9, AtLimit::kEnd, "012345678", false},
      {"as long, ends", 10, AtLimit::kEnd, "0123456789", false},
  };
  for (const Row& row : rows) {
    const ReadBody result = readLimited("0123456789", row.limit, row.at_limit, false);
    EXPECT_EQ(result.text, row.text) << row.name;
    EXPECT_EQ(result.has_failed, row.fails) << row.name;
  }
  EXPECT_FALSE(readLimited("", 9, AtLimit::kFail, false).has_failed);
  EXPECT_TRUE(readLimited("0123456789", 9, AtLimit::kEnd, true).has_failed);
}

}  // namespace
