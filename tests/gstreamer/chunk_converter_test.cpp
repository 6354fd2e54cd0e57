#include "platform/gstreamer/url/chunk_converter.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/gstreamer/read_through.h"

namespace {

TEST(ChunkConverter, MoreThanATrailerAfterTheBodyIsAnError) {
  struct Row {
    std::string rest;  // on the connection
    bool fails;
  };
  const Row rows[] = {
      {"", false},
      {"\r\n", false},
      {"Digest: 1\r\nOther: 2\r\n\r\n", false},
      {"Digest: 1\r\nOth", false},
      {"Digest: " + std::string(5000, 'x') + "\r\n\r\n", false},
      {"zz", true},
      {"GARBAGE\r\nGARBAGE\r\n", true},
      {": 1\r\n\r\n", true},
      {"HTTP/1.1 500 Failed\r\n\r\n", true},
      {std::string(5000, 'x') + "\r\n\r\n", true},
  };
  for (const Row& row : rows) {
    GInputStream* connection = g_memory_input_stream_new_from_data(
        row.rest.data(), static_cast<gssize>(row.rest.size()), nullptr);
    const ReadBody result = readThrough(vexa_gst::makeChunkConverter(connection), "0123456789", 4);
    EXPECT_EQ(result.has_failed, row.fails) << row.rest;
    EXPECT_EQ(result.text.substr(0, 8), "01234567") << row.rest;
    g_object_unref(connection);
  }
}

}  // namespace
