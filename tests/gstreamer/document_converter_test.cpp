#include "platform/gstreamer/url/document_converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/gstreamer/url/playlist_text.h"

namespace {

constexpr char kPlaylist[] = "#EXTM3U\n#EXTINF:4,\na.ts\n";

// A body that is read through the converter.
class Body {
 public:
  explicit Body(std::string text) : text_(std::move(text)) {
    GConverter* converter = vexa_gst::makeDocumentConverter(is_over_);
    source_ = g_memory_input_stream_new_from_data(text_.data(), static_cast<gssize>(text_.size()),
                                                  nullptr);
    stream_ = g_converter_input_stream_new(source_, converter);
    g_object_unref(converter);
  }
  Body(const Body&) = delete;
  Body& operator=(const Body&) = delete;
  ~Body() {
    g_object_unref(stream_);
    g_object_unref(source_);
  }

  std::string readInPiecesOf(gsize size) {
    std::string piece(size, '\0');
    std::string all;
    gssize count = 0;
    while ((count = g_input_stream_read(stream_, piece.data(), size, nullptr, nullptr)) > 0) {
      all.append(piece, 0, static_cast<std::size_t>(count));
    }
    return count < 0 ? "an error" : all;
  }

  std::size_t taken() const {
    return static_cast<std::size_t>(g_seekable_tell(G_SEEKABLE(source_)));
  }

 private:
  const std::string text_;
  const std::shared_ptr<std::atomic<bool>> is_over_ = std::make_shared<std::atomic<bool>>(false);
  GInputStream* source_;
  GInputStream* stream_;
};

TEST(DocumentConverter, DocumentsComeOutWholeInPiecesOfAnySize) {
  const std::string comment(100'000, '#');
  for (const gsize size : {1, 7, 32768, 1'000'000}) {
    EXPECT_EQ(Body(kPlaylist + comment).readInPiecesOf(size), kPlaylist + comment) << size;
  }
}

TEST(DocumentConverter, DocumentsThatDemuxersCannotTakeAreReplaced) {
  for (const char* text : {"", "#EXTM3U\n#EXTINF:0,\na.ts\n", "#EXTM3U\n#EXTINF:-1,\na.ts\n"}) {
    EXPECT_EQ(Body(text).readInPiecesOf(100), "<refused/>") << text;
  }
}

TEST(DocumentConverter, NoMoreIsTakenThanIsParsed) {
  std::string endless = kPlaylist;
  endless.resize(vexa_gst::kMaxPlaylistSize * 2, '\n');
  Body body(endless);
  EXPECT_EQ(body.readInPiecesOf(32768), "<refused/>");
  EXPECT_LT(body.taken(), vexa_gst::kMaxPlaylistSize + 100'000);
}

}  // namespace
