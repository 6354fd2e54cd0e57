#include <json/json.h>

#include <climits>
#include <stdexcept>

#include "tests/player_fixture.h"

namespace {

TEST(VmpCues, AddedTrackIsReportedAsJson) {
  PlayerFixture fixture;
  fixture.withPlayer();
  const VexaMediaPlayerTextCueTrack_t full = {4, 2, "t1", "eng", "say \"hi\"", "hidden", "0f"};
  sim::deliverTextCueTrack(fixture.engine(), &full);
  EXPECT_EQ(fixture.take(),
            "p1 <- text_cue_track(4)\n"
            "2 VmpAddTextCueTrackCb: index = 4, kind = 2, id = t1, lang = eng, label = say \"hi\", "
            "mode = hidden, dispatch_type = 0f\n"
            "onPlayerEvent(9, 0, 0, {\\n\\t\"dispatchtype\" : \"0f\",\\n\\t\"id\" : \"t1\",\\n\\t"
            "\"index\" : 4,\\n\\t\"kind\" : \"captions\",\\n\\t\"label\" : \"say \\\"hi\\\"\","
            "\\n\\t\"language\" : \"eng\",\\n\\t\"mode\" : \"hidden\"\\n}\\n)\n"
            "2 VmpAddTextCueTrackCb: notify to add text track\n");
  const VexaMediaPlayerTextCueTrack_t bare = {-1, 0, nullptr, nullptr, nullptr, nullptr, nullptr};
  sim::deliverTextCueTrack(fixture.engine(), &bare);
  EXPECT_EQ(fixture.take(),
            "p1 <- text_cue_track(-1)\n"
            "2 VmpAddTextCueTrackCb: index = -1, kind = 0, id = (null), lang = (null), label = "
            "(null), mode = (null), dispatch_type = (null)\n"
            "onPlayerEvent(9, 0, 0, {\\n\\t\"dispatchtype\" : \"\",\\n\\t\"id\" : \"\",\\n\\t"
            "\"index\" : -1,\\n\\t\"kind\" : \"none\",\\n\\t\"label\" : \"\","
            "\\n\\t\"language\" : \"\",\\n\\t\"mode\" : \"\"\\n}\\n)\n"
            "2 VmpAddTextCueTrackCb: notify to add text track\n");
}

TEST(VmpCues, CueIsReportedAsJson) {
  PlayerFixture fixture;
  fixture.withPlayer();
  const VexaMediaPlayerTextCue_t cue = {3, "c1", -5, INT_MAX, "Hello", 5};
  sim::deliverTextCue(fixture.engine(), &cue);
  EXPECT_EQ(fixture.take(),
            "p1 <- text_cue(3)\n"
            "2 VmpAddTextCueCb: index = 3, id = c1, start = -5, end = 2147483647, cue = Hello\n"
            "onPlayerEvent(11, 0, 0, {\\n\\t\"cue\" : \"Hello\",\\n\\t\"end\" : 2147483647,\\n\\t"
            "\"id\" : \"c1\",\\n\\t\"index\" : 3,\\n\\t\"start\" : -5\\n}\\n)\n");
}

// The document as the browser reads it.
class CueReader : public Listener {
 public:
  void onPlayerEvent(int, int, int, int, const std::string& text) override {
    const std::string text_copy = text;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    EXPECT_TRUE(
        reader->parse(text_copy.data(), text_copy.data() + text_copy.size(), &document, &errors))
        << errors;
  }
  Json::Value document;
};

TEST(VmpCues, CuePayloadEndsWithItsSize) {
  PlayerFixture fixture;
  vexa::IMediaPlayer& player = fixture.withPlayer();
  CueReader reader;
  player.setPlayerListener(&reader);
  const std::string payloads[] = {"", std::string("a\0b\0", 4), "line\none", std::string(5000, 'x'),
                                  "\xC3\xA4"};
  for (const std::string& payload : payloads) {
    // The simulated engine lends exactly these bytes, without a terminator.
    const VexaMediaPlayerTextCue_t cue = {0, nullptr,        0,
                                          0, payload.data(), static_cast<uint32_t>(payload.size())};
    sim::deliverTextCue(fixture.engine(), &cue);
    EXPECT_EQ(reader.document["cue"].asString(), payload);
    EXPECT_EQ(reader.document["id"].asString(), "");
  }
  player.setPlayerListener(&fixture.listener);
}

TEST(VmpCues, LoggedPartOfACueIsAtMostALine) {
  PlayerFixture fixture;
  fixture.withPlayer();
  for (const std::size_t size : {1023U, 1024U}) {
    const std::string payload(size, 'x');
    const VexaMediaPlayerTextCue_t cue = {0, "", 0, 0, payload.data(), static_cast<uint32_t>(size)};
    sim::deliverTextCue(fixture.engine(), &cue);
    EXPECT_EQ(fixture.take({"2 VmpAddTextCueCb"}),
              "2 VmpAddTextCueCb: index = 0, id = , start = 0, end = 0, cue = " +
                  std::string(1023, 'x') + "\n");
  }
}

TEST(VmpCues, NullCuePayloadThrowsUnlessItIsEmpty) {
  PlayerFixture fixture;
  fixture.withPlayer();
  VexaMediaPlayerTextCue_t cue = {0, "", 0, 0, nullptr, 1};
  try {
    sim::deliverTextCue(fixture.engine(), &cue);
    FAIL() << "no exception";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "basic_string::_M_construct null not valid");
  }
  fixture.take();
  cue.size = 0;
  sim::deliverTextCue(fixture.engine(), &cue);
  EXPECT_EQ(fixture.take({"on"}),
            "onPlayerEvent(11, 0, 0, {\\n\\t\"cue\" : \"\",\\n\\t\"end\" : 0,\\n\\t\"id\" : \"\","
            "\\n\\t\"index\" : 0,\\n\\t\"start\" : 0\\n}\\n)\n");
}

TEST(VmpCues, RemovedTrackIsReportedByItsIndex) {
  PlayerFixture fixture;
  fixture.withPlayer();
  sim::deliverRemoveTextCueTrack(fixture.engine(), 3);
  EXPECT_EQ(fixture.take(),
            "p1 <- remove_text_cue_track(3)\n2 VmpRemoveTextCueTrackCb: remove index = 3\n"
            "onPlayerEvent(10, 3, 0, )\n");
}

}  // namespace
