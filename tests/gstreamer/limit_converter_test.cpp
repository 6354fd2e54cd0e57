#include "platform/gstreamer/url/limit_converter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vexa_gst::AtLimit;

struct Result {
  std::string text;
  bool failed = false;
};

Result readThrough(const std::string& body, std::size_t limit, AtLimit at_limit, bool is_over) {
  GInputStream* source =
      g_memory_input_stream_new_from_data(body.data(), static_cast<gssize>(body.size()), nullptr);
  GConverter* converter =
      vexa_gst::makeLimitConverter(limit, at_limit, std::make_shared<std::atomic<bool>>(is_over));
  GInputStream* stream = g_converter_input_stream_new(source, converter);
  Result result;
  std::string piece(4, '\0');
  gssize count = 0;
  while ((count = g_input_stream_read(stream, piece.data(), piece.size(), nullptr, nullptr)) > 0) {
    result.text.append(piece, 0, static_cast<std::size_t>(count));
  }
  result.failed = count < 0;
  g_object_unref(stream);
  g_object_unref(converter);
  g_object_unref(source);
  return result;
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
    const Result result = readThrough("0123456789", row.limit, row.at_limit, false);
    EXPECT_EQ(result.text, row.text) << row.name;
    EXPECT_EQ(result.failed, row.fails) << row.name;
  }
  EXPECT_FALSE(readThrough("", 9, AtLimit::kFail, false).failed);
  EXPECT_TRUE(readThrough("0123456789", 9, AtLimit::kEnd, true).failed);
}

}  // namespace
