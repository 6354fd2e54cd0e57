#include "platform/gstreamer/url/playlist_guard.h"

#include <gtest/gtest.h>

namespace {

TEST(PlaylistGuard, MediaPlaylistsNeedASegmentOfAUsableLength) {
  struct Row {
    const char* name;
    const char* playlist;
    bool safe;
  };
  const Row rows[] = {
      {"a segment", "#EXTM3U\n#EXTINF:4,\na.ts\n", true},
      {"lines of another system", "#EXTM3U\r\n#EXTINF:4.5,title\r\na.ts\r\n", true},
      {"without a line end", "#EXTM3U\n#EXTINF:4,\na.ts", true},
      {"tags between length and segment", "#EXTINF:4,\n#EXT-X-BYTERANGE:1@0\n\na.ts\n", true},
      {"one of several", "#EXTINF:0,\na.ts\n#EXTINF:nan,\nb.ts\n#EXTINF:4,\nc.ts\n", true},
      {"a list of playlists", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\na.m3u8\n", true},
      {"nothing", "", true},
      {"length 0", "#EXTM3U\n#EXTINF:0,\na.ts\n", false},
      {"no number", "#EXTINF:nan,\na.ts\n#EXTINF:long,\nb.ts\n", false},
      {"without an end", "#EXTINF:inf,\na.ts\n", false},
      {"beyond all times", "#EXTINF:1e300,\na.ts\n", false},
      {"below a nanosecond", "#EXTINF:1e-10,\na.ts\n", false},
      {"a length without its segment", "#EXTINF:4,\n#EXT-X-ENDLIST\n", false},
      {"a segment after a length without use", "#EXTINF:4,\n#EXTINF:0,\na.ts\n", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(vexa_gst::isSafePlaylist(row.playlist), row.safe) << row.name;
  }
}

}  // namespace
