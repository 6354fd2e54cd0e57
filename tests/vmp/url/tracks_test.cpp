#include <cstring>

#include "tests/player_fixture.h"

namespace {

using vexa::IMediaPlayer;
using vexa::VexaTrackType;

constexpr VexaTrackType kVideo = vexa::TRACK_TYPE_VIDEO;
constexpr VexaTrackType kAudio = vexa::TRACK_TYPE_AUDIO;
constexpr VexaTrackType kSubtitle = vexa::TRACK_TYPE_SUBTITLE;
constexpr VexaTrackType kOther = static_cast<VexaTrackType>(3);

// A record with something in every field.
VexaMediaPlayerTrackInfo_t fullTrack() {
  VexaMediaPlayerTrackInfo_t track = {};
  strcpy(track.text, "attribute");
  track.pixel_aspect_ratio = 1.5;
  strcpy(track.language, "deu");
  track.audio_description = 1;
  track.audio_channels = 6;
  track.hearing_impaired = 2;  // bytes of the engine: true unless 0
  track.kind = 5;
  strcpy(track.label, "Deutsch");
  track.extra1 = 0x80000001;
  track.extra2 = 22;
  track.has_extra3 = 2;
  track.extra3 = 33;
  track.selected = 2;
  track.width = 720;
  track.height = 576;
  return track;
}

void withTracks(const std::function<void(VexaMediaPlayerTrackInfo_t&)>& change = {}) {
  VexaMediaPlayerTrackInfo_t track = fullTrack();
  if (change) {
    change(track);
  }
  VexaMediaPlayerTrackInfo_t other = track;
  other.selected = 0;
  for (const auto type : {VEXA_MEDIA_PLAYER_TRACK_VIDEO, VEXA_MEDIA_PLAYER_TRACK_AUDIO,
                          VEXA_MEDIA_PLAYER_TRACK_SUBTITLE}) {
    sim::setTracks(type, {track, other});
  }
}

void expectHeader(const vexa::VexaTrackInfoHeader& info, int type) {
  EXPECT_EQ(info.index, 0);
  EXPECT_EQ(info.extra2, 22U);
  EXPECT_TRUE(info.selected);
  EXPECT_FALSE(info.reserved_flag);
  EXPECT_EQ(info.kind, "main-desc");
  EXPECT_EQ(info.type, type);
  EXPECT_EQ(info.extra1, 0x80000001U);
  EXPECT_EQ(info.extra3, 33U);
  EXPECT_EQ(info.text, "attribute");
}

TEST(VmpTracks, GetTrackByIndexFillsTheFieldsOfTheKindOnly) {
  PlayerFixture fixture;
  IMediaPlayer& player = fixture.withPlayer();
  withTracks();

  vexa::VexaVideoTrackInfo video;
  video.reserved_flag = true;
  video.width = video.height = 9;
  EXPECT_EQ(player.getTrackByIndex(kVideo, 0, &video), 0);
  expectHeader(video, 0);
  EXPECT_EQ(video.width, 1080U);
  EXPECT_EQ(video.height, 9U);

  vexa::VexaAudioTrackInfo audio;
  audio.reserved = 9;
  EXPECT_EQ(player.getTrackByIndex(kAudio, 0, &audio), 0);
  expectHeader(audio, 1);
  EXPECT_EQ(audio.reserved, 9);
  EXPECT_EQ(audio.audioDescription, 1);
  EXPECT_EQ(audio.audioChannels, 6);
  EXPECT_EQ(audio.language, "deu");

  vexa::VexaSubtitleTrackInfo subtitle;
  subtitle.url = "kept";
  subtitle.reserved = "kept too";
  EXPECT_EQ(player.getTrackByIndex(kSubtitle, 0, &subtitle), 0);
  expectHeader(subtitle, 2);
  EXPECT_TRUE(subtitle.hearingImpaired);
  EXPECT_EQ(subtitle.url + subtitle.reserved, "keptkept too");
  EXPECT_EQ(subtitle.language + subtitle.label, "deuDeutsch");

  EXPECT_EQ(fixture.take(),
            "2 P.getTrackByIndex: type:0, index:0\np1.get_track_info(1, 0)\n"
            "2 P.getTrackByIndex: type video. width:1080, height:9\n"
            "2 P.getTrackByIndex: type:1, index:0\np1.get_track_info(2, 0)\n"
            "2 P.getTrackByIndex: type audio. audioDescription:1, audioChannels:6, language:deu\n"
            "2 P.getTrackByIndex: type:2, index:0\np1.get_track_info(3, 0)\n"
            "2 P.getTrackByIndex: type subtitle. hearingImpaired:1, kind:main-desc, "
            "label:Deutsch, language:deu\n");
}

TEST(VmpTracks, GetTrackByIndexWritesTheStretchedSideOnly) {
  const struct {
    double ratio;
    int width, height;
    unsigned int expected_width, expected_height;
  } cases[] = {{1.5, 720, 576, 1080, 9},        {1.0, 720, 576, 720, 9}, {0.5, 720, 576, 9, 1152},
               {0.0, 720, 576, 9, 9},           {-1, 720, 576, 9, 9},    {2.0, -5, 576, 0, 9},
               {1e300, 720, 576, UINT32_MAX, 9}};
  for (const auto& c : cases) {
    PlayerFixture fixture;
    IMediaPlayer& player = fixture.withPlayer();
    withTracks([&c](auto& track) {
      track.pixel_aspect_ratio = c.ratio;
      track.width = c.width;
      track.height = c.height;
    });
    vexa::VexaVideoTrackInfo video;
    video.width = video.height = 9;
    EXPECT_EQ(player.getTrackByIndex(kVideo, 0, &video), 0);
    EXPECT_EQ(video.width, c.expected_width) << c.ratio;
    EXPECT_EQ(video.height, c.expected_height) << c.ratio;
  }
}

TEST(VmpTracks, TrackKindsReadAsText) {
  PlayerFixture fixture;
  IMediaPlayer& player = fixture.withPlayer();
  const std::pair<int, const char*> cases[] = {
      {VEXA_MEDIA_PLAYER_TRACK_KIND_ALTERNATIVE, "alternative"},
      {VEXA_MEDIA_PLAYER_TRACK_KIND_CAPTIONS, "captions"},
      {VEXA_MEDIA_PLAYER_TRACK_KIND_DESCRIPTIONS, "descriptions"},
      {VEXA_MEDIA_PLAYER_TRACK_KIND_MAIN, "main"},
      {VEXA_MEDIA_PLAYER_TRACK_KIND_MAIN_DESC, "main-desc"},
      {VEXA_MEDIA_PLAYER_TRACK_KIND_SIGN, "sign"},
      {VEXA_MEDIA_PLAYER_TRACK_KIND_SUBTITLES, "subtitles"},
      {VEXA_MEDIA_PLAYER_TRACK_KIND_TRANSLATION, "translation"},
      {VEXA_MEDIA_PLAYER_TRACK_KIND_COMMENTARY, "commentary"},
      {VEXA_MEDIA_PLAYER_TRACK_KIND_CHAPTERS, "chapters"},
      {VEXA_MEDIA_PLAYER_TRACK_KIND_METADATA, "metadata"},
      {VEXA_MEDIA_PLAYER_TRACK_KIND_NONE, "none"},
      {12, "none"},
      {-1, "none"},
      {INT32_MIN, "none"}};
  for (const auto& [kind, text] : cases) {
    withTracks([kind = kind](auto& track) { track.kind = kind; });
    vexa::VexaVideoTrackInfo video;
    player.getTrackByIndex(kVideo, 0, &video);
    EXPECT_EQ(video.kind, text) << kind;
  }
}

TEST(VmpTracks, TextsEndWithTheirFields) {
  PlayerFixture fixture;
  IMediaPlayer& player = fixture.withPlayer();
  withTracks([](auto& track) {
    memset(track.text, 't', sizeof(track.text));
    memset(track.language, 'l', sizeof(track.language));
    memset(track.label, 'b', sizeof(track.label));
  });
  vexa::VexaSubtitleTrackInfo subtitle;
  EXPECT_EQ(player.getTrackByIndex(kSubtitle, 0, &subtitle), 0);
  EXPECT_EQ(subtitle.text, std::string(36, 't'));
  EXPECT_EQ(subtitle.language, std::string(16, 'l'));
  EXPECT_EQ(subtitle.label, std::string(48, 'b'));

  withTracks([](auto& track) {
    track.language[0] = '\0';
    track.has_extra3 = 0;
    track.selected = 0;
  });
  vexa::VexaAudioTrackInfo audio;
  EXPECT_EQ(player.getTrackByIndex(kSubtitle, 0, &subtitle), 0);
  EXPECT_EQ(player.getTrackByIndex(kAudio, 0, &audio), 0);
  EXPECT_EQ(subtitle.language + audio.language, "unknowunknow");
  EXPECT_EQ(audio.extra3, 0U);
  EXPECT_FALSE(audio.selected);
}

void tracks(PlayerFixture&) { withTracks(); }

void tracksAndWindow(PlayerFixture& fixture) {
  withTracks();
  const VexaMediaPlayerMetaData_t data = {VEXA_MEDIA_PLAYER_META_DATA_VIDEO_SIZE, 0, 720, 576, 1.0};
  sim::deliverMetaData(fixture.engine(), &data);
  fixture.player->setVideoWindow({0, 0, 1280, 720}, false);
}

TEST(VmpTracks, GetTrackCountReturnsTheEnginesCount) {
  const auto count = [](IMediaPlayer& p, VexaTrackType type) {
    unsigned int number = 70;
    const int result = p.getTrackCount(type, &number);
    return result * 100 + static_cast<int>(number);
  };
  runRows({
      {"count", tracks, [=](IMediaPlayer& p) { return count(p, kAudio); },
       "p1.get_track_count(2)\n2 P.getTrackCount: type:1, count:2\n= 2"},
      {"count of an unknown kind", tracks, [=](IMediaPlayer& p) { return count(p, kOther); },
       "p1.get_track_count(0) failed\n2 P.getTrackCount: failed !!!\n= -30"},
      {"count of a negative kind", tracks,
       [=](IMediaPlayer& p) { return count(p, static_cast<VexaTrackType>(-1)); },
       "p1.get_track_count(0) failed\n2 P.getTrackCount: failed !!!\n= -30"},
  });
}

TEST(VmpTracks, GetTrackByIndexFailsWithoutATrackOrARecord) {
  runRows({
      {"no such track", tracks,
       [](IMediaPlayer& p) {
         vexa::VexaVideoTrackInfo info;
         info.index = 70;
         return p.getTrackByIndex(kVideo, 2, &info) + info.index;
       },
       "2 P.getTrackByIndex: type:0, index:2\np1.get_track_info(1, 2) failed\n"
       "2 P.getTrackByIndex: call vexa_media_player_get_track_info failed: type:0, index:2\n= 69"},
      {"no record: the engine is called all the same", tracks,
       [](IMediaPlayer& p) { return p.getTrackByIndex(kAudio, 1, nullptr); },
       "2 P.getTrackByIndex: type:1, index:1\np1.get_track_info(2, 1)\n"
       "2 P.getTrackByIndex: call vexa_media_player_get_track_info failed: type:1, index:1\n= -1"},
      {"a kind that only the engine knows",
       [](PlayerFixture&) { sim::setTracks(VEXA_MEDIA_PLAYER_TRACK_INVALID, {fullTrack()}); },
       [](IMediaPlayer& p) {
         vexa::VexaVideoTrackInfo info;
         info.index = 70;
         return p.getTrackByIndex(kOther, 0, &info) + info.index;
       },
       "2 P.getTrackByIndex: type:3, index:0\np1.get_track_info(0, 0)\n"
       "2 P.getTrackByIndex: Invalid Type:3\n= 69"},
  });
}

TEST(VmpTracks, SelectTrackReportsTheSelectionAndBringsTheWindowBack) {
  const auto without_listener = [](PlayerFixture& fixture) {
    withTracks();
    fixture.player->setPlayerListener(nullptr);
  };
  runRows({
      {"select audio", tracks, [](IMediaPlayer& p) { return p.selectTrack(kAudio, 1); },
       "2 P.selectTrack: type:1, index:1\np1.select_track(2, 1)\nonPlayerEvent(7, 1, 1, )\n= 0"},
      {"select video brings the window back, unfitted", tracksAndWindow,
       [](IMediaPlayer& p) { return p.selectTrack(kVideo, 1); },
       "2 P.selectTrack: type:0, index:1\np1.set_video_rect(0,0 1280x720)\np1.select_track(1, 1)\n"
       "onPlayerEvent(7, 0, 1, )\n= 0"},
      {"select video although the window is refused",
       [](PlayerFixture&) {
         withTracks();
         sim::fail("vexa_media_player_set_video_rect");
       },
       [](IMediaPlayer& p) { return p.selectTrack(kVideo, 1); },
       "2 P.selectTrack: type:0, index:1\np1.set_video_rect(0,0 0x0) failed\n"
       "p1.select_track(1, 1)\nonPlayerEvent(7, 0, 1, )\n= 0"},
      {"select refused", tracks, [](IMediaPlayer& p) { return p.selectTrack(kSubtitle, 9); },
       "2 P.selectTrack: type:2, index:9\np1.select_track(3, 9) failed\n= -1"},
      {"select without listener", without_listener,
       [](IMediaPlayer& p) { return p.selectTrack(kAudio, 1); },
       "2 P.selectTrack: type:1, index:1\np1.select_track(2, 1)\n2 P.selectTrack: NULL point\n= 0"},
  });
}

TEST(VmpTracks, UnselectTrackBlanksTheShownVideoOnly) {
  runRows({
      {"unselect audio leaves the picture", tracks,
       [](IMediaPlayer& p) { return p.unselectTrack(kAudio, -1); },
       "2 P.unselectTrack: type:1, index:-1\np1.unselect_track(2, -1)\n"
       "onPlayerEvent(7, 1, -1, )\n= 0"},
      {"unselect whichever video", tracksAndWindow,
       [](IMediaPlayer& p) { return p.unselectTrack(kVideo, -1); },
       "2 P.unselectTrack: type:0, index:-1\n2 P.unselectTrack: set video size(0,0,0,0)\n"
       "p1.set_video_rect(0,0 0x0)\np1.unselect_track(1, -1)\nonPlayerEvent(7, 0, -1, )\n= 0"},
      {"unselect the shown video", tracks,
       [](IMediaPlayer& p) { return p.unselectTrack(kVideo, 0); },
       "2 P.unselectTrack: type:0, index:0\np1.get_track_info(1, 0)\n"
       "2 P.unselectTrack: set video size(0,0,0,0)\np1.set_video_rect(0,0 0x0)\n"
       "p1.unselect_track(1, 0)\nonPlayerEvent(7, 0, 0, )\n= 0"},
      {"unselect another video", tracks, [](IMediaPlayer& p) { return p.unselectTrack(kVideo, 1); },
       "2 P.unselectTrack: type:0, index:1\np1.get_track_info(1, 1)\np1.unselect_track(1, 1)\n"
       "onPlayerEvent(7, 0, 1, )\n= 0"},
      {"unselect a video that is not there", tracks,
       [](IMediaPlayer& p) { return p.unselectTrack(kVideo, 2); },
       "2 P.unselectTrack: type:0, index:2\np1.get_track_info(1, 2) failed\n"
       "2 P.unselectTrack: call vexa_media_player_get_track_info failed: type:0, index:2\n= -1"},
      {"unselect a video below -1", tracks,
       [](IMediaPlayer& p) { return p.unselectTrack(kVideo, -2); },
       "2 P.unselectTrack: type:0, index:-2\np1.get_track_info(1, -2) failed\n"
       "2 P.unselectTrack: call vexa_media_player_get_track_info failed: type:0, index:-2\n= -1"},
      {"unselect refused", [](PlayerFixture&) { sim::fail("vexa_media_player_unselect_track"); },
       [](IMediaPlayer& p) { return p.unselectTrack(kOther, 4); },
       "2 P.unselectTrack: type:3, index:4\np1.unselect_track(0, 4) failed\n"
       "2 P.unselectTrack: failed !!!\n= -1"},
      {"blanking keeps the window",
       [](PlayerFixture& w) {
         tracksAndWindow(w);
         w.player->unselectTrack(kVideo, -1);
       },
       [](IMediaPlayer& p) {
         VexaRect rect = {};
         return p.getVideoWindow(&rect) + rect.w;
       },
       "2 P.getVideoWindow: x:0, y:0, w:1280, h:720\n= 1280"},
  });
}

TEST(VmpTracks, TrackChangesAreReportedByTheBrowsersType) {
  const std::pair<int, const char*> cases[] = {{1, "0"},  {2, "1"},  {3, "2"},
                                               {0, "-1"}, {4, "-1"}, {-1, "-1"}};
  for (const auto& [type, reported] : cases) {
    PlayerFixture fixture;
    fixture.withPlayer();
    sim::deliverTrackInfo(fixture.engine(), type);
    const std::string number = std::to_string(type);
    EXPECT_EQ(fixture.take(), "p1 <- track_info(" + number +
                                  ")\n2 VexaMediaPlayerTrackInfo_tChangeCb: context:P, type:" +
                                  number + "\nonPlayerEvent(8, " + reported +
                                  ", 0, )\n3 VexaMediaPlayerTrackInfo_tChangeCb: "
                                  "VexaMediaPlayerTrackInfo_tChangeCb Leave\n");
  }
}

}  // namespace
