#include "platform/gstreamer/url/tracks.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using vexa_gst::GstRef;
using vexa_gst::Track;
using vexa_gst::TrackList;

constexpr auto kAudio = VEXA_MEDIA_PLAYER_TRACK_AUDIO;
constexpr auto kSubtitle = VEXA_MEDIA_PLAYER_TRACK_SUBTITLE;
constexpr unsigned kAudioBit = 1u << kAudio;

struct Stream {
  const char* id;
  GstStreamType type;
  const char* language = nullptr;
  const char* title = nullptr;
};

class Tracks : public testing::Test {
 protected:
  static void SetUpTestSuite() { gst_init(nullptr, nullptr); }

  unsigned update(std::initializer_list<Stream> streams) {
    const GstRef<GstStreamCollection> collection(gst_stream_collection_new(nullptr));
    for (const Stream& from : streams) {
      GstStream* stream = gst_stream_new(from.id, nullptr, from.type, GST_STREAM_FLAG_NONE);
      GstTagList* tags = gst_tag_list_new_empty();
      if (from.language != nullptr) {
        gst_tag_list_add(tags, GST_TAG_MERGE_REPLACE, GST_TAG_LANGUAGE_CODE, from.language,
                         nullptr);
      }
      if (from.title != nullptr) {
        gst_tag_list_add(tags, GST_TAG_MERGE_REPLACE, GST_TAG_TITLE, from.title, nullptr);
      }
      gst_stream_set_tags(stream, tags);
      gst_tag_list_unref(tags);
      gst_stream_collection_add_stream(collection.get(), stream);
    }
    return list_.update(collection.get());
  }

  TrackList list_;
};

TEST_F(Tracks, IndicesStayWhenTracksComeAndGo) {
  const Stream a{"a", GST_STREAM_TYPE_AUDIO};
  const Stream b{"b", GST_STREAM_TYPE_AUDIO};
  const Stream c{"c", GST_STREAM_TYPE_AUDIO};
  EXPECT_EQ(update({a, b}), kAudioBit);
  EXPECT_EQ(update({a, b}), 0u);
  EXPECT_EQ(update({b}), kAudioBit);
  EXPECT_EQ(update({b, c}), kAudioBit);
  EXPECT_EQ(list_.indexOf(kAudio, "b"), 1);
  EXPECT_EQ(list_.indexOf(kAudio, "c"), 2);
  EXPECT_FALSE(list_.find(kAudio, 0)->is_present);
  EXPECT_EQ(update({a, b, c}), kAudioBit);
  EXPECT_TRUE(list_.find(kAudio, 0)->is_present);
  EXPECT_EQ(list_.find(kAudio, 3), nullptr);
  EXPECT_EQ(list_.find(kAudio, -1), nullptr);
  EXPECT_EQ(list_.ofType(static_cast<VexaMediaPlayerTrackType_e>(4)), nullptr);
  EXPECT_EQ(list_.ofType(static_cast<VexaMediaPlayerTrackType_e>(0)), nullptr);
}

TEST_F(Tracks, AFileKeepsItsPlaceAmongTheSubtitlesOfTheMedia) {
  Track file;
  file.id = "http://server/x.vtt";
  list_.addExternal(std::move(file));
  EXPECT_EQ(update({{"text", GST_STREAM_TYPE_TEXT}}), 1u << kSubtitle);
  EXPECT_EQ(list_.indexOf(kSubtitle, "http://server/x.vtt"), 0);
  EXPECT_EQ(list_.indexOf(kSubtitle, "text"), 1);
  EXPECT_EQ(update({}), 1u << kSubtitle);
  EXPECT_TRUE(list_.find(kSubtitle, 0)->is_present);
}

TEST_F(Tracks, PreferredAudioWeighsTheLanguageMost) {
  update({{"0", GST_STREAM_TYPE_AUDIO, "en"},
          {"1", GST_STREAM_TYPE_AUDIO, "de"},
          {"2", GST_STREAM_TYPE_AUDIO, "de", "Audio Description"},
          {"3", GST_STREAM_TYPE_AUDIO, "fr"}});
  const struct {
    const char* language;
    bool description;
    int fallback;
    int index;
  } cases[] = {{"", false, 0, 0},   {"", false, 3, 3},   {"deu", false, 0, 1},
               {"deu", true, 0, 2}, {"fra", true, 0, 3}, {"spa", false, 1, 1},
               {"", true, 0, 2},    {"deu", false, 2, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(list_.preferredAudio({c.language, "", c.description}, c.fallback), c.index)
        << c.language << c.description << c.fallback;
  }
}

TEST_F(Tracks, PreferredSubtitleIsPresentAndInTheLanguage) {
  update({{"0", GST_STREAM_TYPE_TEXT, "fr"}, {"1", GST_STREAM_TYPE_TEXT, "fr"}});
  EXPECT_EQ(list_.preferredSubtitle({"", "fra", false}, -1), 0);
  EXPECT_EQ(list_.preferredSubtitle({"", "deu", false}, -1), -1);
  EXPECT_EQ(list_.preferredSubtitle({"fra", "", false}, 1), 1);
  update({{"1", GST_STREAM_TYPE_TEXT, "fr"}});
  EXPECT_EQ(list_.preferredSubtitle({"", "fra", false}, -1), 1);
}

TEST_F(Tracks, LanguagesBecomeThreeLetterCodes) {
  EXPECT_EQ(vexa_gst::languageCode("de"), "deu");
  EXPECT_EQ(vexa_gst::languageCode("ger"), "deu");
  EXPECT_EQ(vexa_gst::languageCode("x-klingon"), "x-klingon");
  EXPECT_EQ(vexa_gst::languageCode("und"), "");
}

TEST_F(Tracks, TextsOfARecordAreCutBetweenCharacters) {
  VexaMediaPlayerTrackInfo_t info{};
  Track track;
  track.label.assign(sizeof info.label - 2, 'x');
  track.label += "\xC3\xB6";
  fillTrackInfo(kSubtitle, track, 0, &info);
  EXPECT_EQ(std::string(info.label), std::string(sizeof info.label - 2, 'x'));
  track.label.pop_back();
  track.label.back() = 'y';
  fillTrackInfo(kSubtitle, track, 0, &info);
  EXPECT_EQ(info.label, track.label);
}

}  // namespace
