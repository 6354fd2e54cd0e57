#include "platform/gstreamer/url/playlist_text.h"

#include <gtest/gtest.h>

namespace {

TEST(PlaylistText, MediaPlaylistsNeedASegmentOfAUsableLength) {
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
      {"below zero", "#EXTINF:-2.0,\na.ts\n", false},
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

TEST(PlaylistText, PlacesOnAServerAreNotNamespaces) {
  struct Row {
    const char* playlist;
    bool names;
  };
  const Row rows[] = {
      {"#EXTM3U\n#EXTINF:4,\na.ts\n", false},
      {"#EXTM3U\n#EXTINF:4,\nhttps://a/a.ts\n", true},
      {"#EXT-X-MEDIA:URI=\"http://a/a.m3u8\"\n", true},
      {"<MPD xmlns:x='http://www.w3.org/1999/xlink'><BaseURL>a/</BaseURL></MPD>", false},
      {"<MPD><Title>http://a</Title></MPD>", false},
      {"<MPD xmlns:x='http://x'><BaseURL serviceLocation='a'> http://a/</BaseURL></MPD>", true},
      {"<MPD><SegmentTemplate media=\"https://a/$Number$\"/></MPD>", true},
      {"<MPD><Initialization sourceURL='http://a/i'/></MPD>", true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(vexa_gst::namesServer(row.playlist), row.names) << row.playlist;
  }
}

TEST(PlaylistText, TextThatIsNoSubtitleIsTakenOutOfAManifest) {
  struct Row {
    const char* name;
    const char* set;             // attributes
    const char* representation;  // attributes
    bool stays;
  };
  const Row rows[] = {
      {"video", "mimeType='video/mp4'", "", true},
      {"a picture", "mimeType='image/jpeg' codecs='text'", "", true},
      {"TTML", "mimeType='application/ttml+xml'", "", true},
      {"WebVTT of the representation", "mimeType='text/css'", "mimeType='text/vtt'", true},
      {"segments of TTML", "mimeType='application/mp4'", "codecs='stpp.ttml.im1t'", true},
      {"segments of WebVTT", "mimeType='application/mp4' codecs='wvtt'", "", true},
      {"another application", "mimeType='application/x-other'", "", false},
      {"another text", "", "mimeType='text/css'", false},
      {"segments of something", "mimeType='application/mp4' codecs='mett'", "codecs='x'", false},
      {"another case", "mimeType='text/VTT'", "", false},
  };
  for (const Row& row : rows) {
    const std::string manifest = std::string("<MPD xmlns='urn:x'><Period><AdaptationSet ") +
                                 row.set + "><Representation id='text' " + row.representation +
                                 "/></AdaptationSet></Period></MPD>";
    const auto rest = vexa_gst::repairedManifest(manifest);
    EXPECT_EQ(rest.has_value(), !row.stays) << row.name;
    EXPECT_EQ(rest.value_or(manifest).find("Representation") != std::string::npos, row.stays)
        << row.name;
  }
  EXPECT_FALSE(vexa_gst::repairedManifest("<MPD><Representation mimeType='text/x'/>"));
}

TEST(PlaylistText, ManifestsOfIndexedFilesGetTheProfileForThat) {
  constexpr char kProfile[] = "urn:mpeg:dash:profile:isoff-on-demand:2011";
  struct Row {
    const char* name;
    const char* profiles;
    const char* set;  // of an adaptation set: its attributes and elements
    bool is_added;
  };
  const Row rows[] = {
      {"no profile", "", "><SegmentBase indexRange='1-2'/>", true},
      {"another profile", "profiles='urn:x'", "><SegmentBase indexRange='1-2'/>", true},
      {"the profile", "profiles='urn:mpeg:dash:profile:isoff-on-demand:2011'",
       "><SegmentBase indexRange='1-2'/>", false},
      {"no index", "", "><SegmentBase/>", false},
      {"an index of another kind", "", " mimeType='video/webm'><SegmentBase indexRange='1-2'/>",
       false},
      {"some segments of their own", "", "><SegmentBase indexRange='1-2'/><SegmentTemplate/>",
       false},
  };
  for (const Row& row : rows) {
    const std::string manifest = std::string("<MPD ") + row.profiles + "><Period><AdaptationSet" +
                                 row.set + "</AdaptationSet></Period></MPD>";
    const std::string repaired = vexa_gst::repairedManifest(manifest).value_or("");
    EXPECT_EQ(repaired.find(kProfile) != std::string::npos, row.is_added) << row.name;
  }
}

TEST(PlaylistText, DocumentsThatAManifestLinksToStayParsable) {
  struct Row {
    const char* name;
    const char* document;
    const char* safe;
  };
  const Row rows[] = {
      {"a set", "<AdaptationSet><Representation mimeType='text/x'/></AdaptationSet>",
       "<AdaptationSet/>"},
      {"characters by their numbers",
       "<?xml version='1.0'?><AdaptationSet><Representation "
       "mimeType='&#116;ext/x'/></AdaptationSet>",
       "<AdaptationSet/>"},
      {"a row of periods",
       "<Period id='1'><AdaptationSet mimeType='text/x'><Representation/></AdaptationSet></Period>"
       "<Period id='2'/>",
       "<Period id=\"1\"><AdaptationSet mimeType=\"text/x\"/></Period><Period id=\"2\"/>"},
      {"a row without text", "<Period id='1'/><Period id='2'/>",
       "<Period id='1'/><Period id='2'/>"},
      {"neither playlist nor manifest", "2026-11-23T18:00:00Z", "2026-11-23T18:00:00Z"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(vexa_gst::safeDocument(row.document), row.safe) << row.name;
  }
}

TEST(PlaylistText, HeadersAreKnownByTheirRanges) {
  struct Row {
    const char* base;  // what is in it
    bool safe;
    unsigned last;  // of a header; 0: none
  };
  const Row rows[] = {
      {" indexRange='100-199'/>", true, 199},
      {" indexRange='100-&#50;99'/>", true, 299},
      {"><Initialization range='0-99'/></SegmentBase>", true, 99},
      {"><RepresentationIndex range='100-149'/></SegmentBase>", true, 149},
      {" indexRange='100-199'><Initialization range='0-'/></SegmentBase>", true, 199},
      {"><Initialization sourceURL='a'/></SegmentBase>", true, 1048575},
      {"/>", true, 0},
      {" indexRange='100-'/>", false, 0},
      {" indexRange='100-9999999999999999999'/>", false, 0},
      {" indexRange='100-199 '/>", false, 0},
  };
  for (const Row& row : rows) {
    vexa_gst::HeaderRanges headers;
    const std::string set =
        std::string("<AdaptationSet><SegmentBase") + row.base + "</AdaptationSet>";
    EXPECT_EQ(vexa_gst::safeDocument(set, &headers).has_value(), row.safe) << row.base;
    for (const unsigned last : {99u, 149u, 199u, 299u, 1048575u}) {
      EXPECT_EQ(headers.hasEnd(last), last == row.last) << row.base << ' ' << last;
    }
  }
}

TEST(PlaylistText, ManifestsNeedUsableLengths) {
  struct Row {
    const char* name;
    const char* set;             // children
    const char* representation;  // children
    bool safe;
  };
  const Row rows[] = {
      {"a length", "", "<SegmentTemplate timescale='90000' duration='180000'/>", true},
      {"a fraction", "", "<SegmentTemplate duration='2.5'/>", true},
      {"a single segment", "", "<SegmentBase indexRange='0-9'/>", true},
      {"a list", "", "<SegmentList><SegmentURL media='a'/></SegmentList>", true},
      {"a length of the set", "<SegmentTemplate duration='2'/>", "<SegmentTemplate media='a'/>",
       true},
      {"a timeline", "",
       "<SegmentTemplate><SegmentTimeline><S d='2'/></SegmentTimeline></SegmentTemplate>", true},
      {"a timeline that is still empty", "",
       "<SegmentTemplate><SegmentTimeline/></SegmentTemplate>", true},
      {"no length", "<SegmentTemplate media='a'/>", "", false},
      {"length 0", "", "<SegmentTemplate duration='0'/>", false},
      {"below zero", "", "<SegmentList duration='-2'/>", false},
      {"no number", "<SegmentTemplate duration='long'/>", "", false},
      {"scale 0", "", "<SegmentBase timescale='0'/>", false},
      {"scale 0 of the set", "<SegmentTemplate timescale='0'/>", "<SegmentTemplate duration='2'/>",
       false},
      {"a scale beyond 32 bits", "", "<SegmentTemplate timescale='4294967296' duration='2'/>",
       false},
      {"below a nanosecond", "", "<SegmentTemplate timescale='4294967295' duration='2'/>", false},
      {"beyond all times", "", "<SegmentTemplate duration='9300000000'/>", false},
      {"an entry without a length", "",
       "<SegmentTemplate><SegmentTimeline><S d='2'/><S/></SegmentTimeline></SegmentTemplate>",
       false},
      {"an entry of length 0", "",
       "<SegmentTemplate><SegmentTimeline><S d='0'/></SegmentTimeline></SegmentTemplate>", false},
  };
  for (const Row& row : rows) {
    const std::string manifest = std::string("<MPD><Period><AdaptationSet mimeType='video/mp4'>") +
                                 row.set + "<Representation id='1'>" + row.representation +
                                 "</Representation></AdaptationSet></Period></MPD>";
    EXPECT_EQ(vexa_gst::safeDocument(manifest).has_value(), row.safe) << row.name;
  }
  EXPECT_FALSE(vexa_gst::safeDocument(
      "<Period xmlns:x='http://www.w3.org/1999/xlink'><SegmentTemplate duration='2'/>"
      "<SegmentTemplate media='a'/><AdaptationSet x:href='b'/></Period>"));
}

}  // namespace
