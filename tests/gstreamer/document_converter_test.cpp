#include "platform/gstreamer/url/document_converter.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gstreamer/url/playlist_text.h"
#include "tests/gstreamer/read_through.h"

namespace {

constexpr char kPlaylist[] = "#EXTM3U\n#EXTINF:4,\na.ts\n";

ReadBody readDocument(const std::string& text, gsize size) {
  return readThrough(vexa_gst::makeDocumentConverter(std::make_shared<std::atomic<bool>>(false)),
                     text, size);
}

TEST(DocumentConverter, DocumentsComeOutWholeInPiecesOfAnySize) {
  const std::string comment(100'000, '#');
  for (const gsize size : {1, 7, 32768, 1'000'000}) {
    EXPECT_EQ(readDocument(kPlaylist + comment, size).text, kPlaylist + comment) << size;
  }
}

TEST(DocumentConverter, DocumentsThatDemuxersCannotTakeAreReplaced) {
  for (const char* text : {"", "#EXTM3U\n#EXTINF:0,\na.ts\n", "#EXTM3U\n#EXTINF:-1,\na.ts\n"}) {
    EXPECT_EQ(readDocument(text, 100).text, "<refused/>") << text;
  }
}

TEST(DocumentConverter, NoMoreIsTakenThanIsParsed) {
  std::string endless = kPlaylist;
  endless.resize(vexa_gst::kMaxPlaylistSize * 2, '\n');
  const ReadBody body = readDocument(endless, 32768);
  EXPECT_EQ(body.text, "<refused/>");
  EXPECT_LT(body.taken, vexa_gst::kMaxPlaylistSize + 100'000);
}

}  // namespace
