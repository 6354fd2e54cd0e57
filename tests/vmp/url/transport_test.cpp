#include <cmath>

#include "tests/player_fixture.h"

namespace {

using sim::Store;
using vexa::IMediaPlayer;

// Gives the library a duration, as the engine's metadata does.
void knowDuration(PlayerFixture& fixture, double seconds) {
  VexaMediaPlayerMetaData_t data = {};
  data.type = VEXA_MEDIA_PLAYER_META_DATA_DURATION;
  data.duration = seconds;
  sim::deliverMetaData(fixture.engine(), &data);
}

TEST(VmpTransport, OperationsLogCallTheEngineAndReturnItsResult) {
  runRows({
      {"play takes the display first",
       {},
       [](IMediaPlayer& p) { return p.play(); },
       "2 P.play: vmp play Enter\nhost VOD\np1.start()\n= 0"},
      {"play does not care for a host that refuses",
       [](PlayerFixture&) { PlayerFixture::host_answer = 1; },
       [](IMediaPlayer& p) { return p.play(); },
       "2 P.play: vmp play Enter\nhost VOD\np1.start()\n= 0"},
      {"play answers for the engine", [](PlayerFixture&) { sim::fail("vexa_media_player_start"); },
       [](IMediaPlayer& p) { return p.play(); },
       "2 P.play: vmp play Enter\nhost VOD\np1.start() failed\n= -1"},
      {"pause",
       {},
       [](IMediaPlayer& p) { return p.pause(); },
       "2 P.pause: vmp pause Enter\np1.pause()\n= 0"},
      {"pause refused", [](PlayerFixture&) { sim::fail("vexa_media_player_pause"); },
       [](IMediaPlayer& p) { return p.pause(); },
       "2 P.pause: vmp pause Enter\np1.pause() failed\n= -1"},
      {"stop gives the display back after the engine", [](PlayerFixture& w) { w.player->play(); },
       [](IMediaPlayer& p) { return p.stop(true); },
       "2 P.stop: vmp stop Enter\np1.stop()\nhost DTV\n= 0"},
      {"stop refused, display given back all the same",
       [](PlayerFixture& w) {
         w.player->play();
         sim::fail("vexa_media_player_stop");
       },
       [](IMediaPlayer& p) { return p.stop(false); },
       "2 P.stop: vmp stop Enter\np1.stop() failed\nhost DTV\n= -1"},
      {"destroy", [](PlayerFixture& w) { w.player->play(); },
       [](IMediaPlayer& p) { return p.destroy(true); },
       "2 P.destroy: destroy vmp player\np1.destroy()\nhost DTV\n= 0"},
      {"destroy cannot fail and is not repeated",
       [](PlayerFixture&) { sim::fail("vexa_media_player_destroy"); },
       [](IMediaPlayer& p) { return p.destroy(false) + p.destroy(false); },
       "2 P.destroy: destroy vmp player\np1.destroy() failed\n"
       "2 P.destroy: destroy vmp player\n= 0"},
      {"volume",
       {},
       [](IMediaPlayer& p) { return p.setVolume(100); },
       "2 P.setVolume: volume:100\np1.set_volume(100)\n= 0"},
      {"volume refused", [](PlayerFixture&) { sim::fail("vexa_media_player_set_volume"); },
       [](IMediaPlayer& p) { return p.setVolume(0); },
       "2 P.setVolume: volume:0\np1.set_volume(0) failed\n= -1"},
      {"the same rate is requested once",
       {},
       [](IMediaPlayer& p) { return p.setPlayRate(1000) + p.setPlayRate(1000); },
       "2 P.setPlayRate: rate:1.000000\np1.set_play_rate(1)\n2 P.setPlayRate: rate:1.000000\n= 0"},
      {"a refused rate is not tried again",
       [](PlayerFixture&) { sim::fail("vexa_media_player_set_play_rate"); },
       [](IMediaPlayer& p) { return 10 * p.setPlayRate(-500) + p.setPlayRate(-500); },
       "2 P.setPlayRate: rate:-0.500000\np1.set_play_rate(-0.5) failed\n"
       "2 P.setPlayRate: rate:-0.500000\n= -10"},
      {"-1 thousandth counts as requested at start",
       {},
       [](IMediaPlayer& p) { return p.setPlayRate(-1); },
       "2 P.setPlayRate: rate:-0.001000\n= 0"},
      {"taking the listener away",
       {},
       [](IMediaPlayer& p) { return p.setPlayerListener(nullptr), 0; },
       "2 P.setPlayerListener: set listener((nil))\n= 0"},
      {"setting the listener",
       {},
       [](IMediaPlayer& p) { return p.setPlayerListener(reinterpret_cast<Listener*>(0x123)), 0; },
       "2 P.setPlayerListener: set listener(0x123)\n= 0"},
  });
}

TEST(VmpTransport, GettersWriteOnlyWhatTheEngineKnows) {
  const auto position = [](IMediaPlayer& p) {
    double seconds = 77;
    const int result = p.getCurrentPosition(&seconds);
    sim::note("out " + std::to_string(seconds));
    return result;
  };
  const auto duration = [](IMediaPlayer& p) {
    double seconds = 77;
    const int result = p.getDuration(&seconds);
    sim::note("out " + std::to_string(seconds));
    return result;
  };
  const auto size = [](IMediaPlayer& p) {
    unsigned int width = 7, height = 8;
    const int result = p.getVideoSize(&width, &height);
    sim::note("out " + std::to_string(width) + "x" + std::to_string(height));
    return result;
  };
  const auto no_out = [](IMediaPlayer& p) {
    unsigned int one = 0;
    return p.getCurrentPosition(nullptr) + p.getDuration(nullptr) + p.getVideoSize(nullptr, &one) +
           p.getVideoSize(&one, nullptr) + p.getVideoWindow(nullptr) +
           p.getTrackCount(vexa::TRACK_TYPE_AUDIO, nullptr);
  };
  runRows({
      {"position", [](PlayerFixture&) { sim::setPosition(12.5); }, position,
       "p1.get_position()\nout 12.500000\n= 0"},
      {"position unknown", {}, position, "p1.get_position() failed\nout 77.000000\n= -1"},
      {"position without engine", [](PlayerFixture& w) { w.player->destroy(false); }, position,
       "out 77.000000\n= -1"},
      {"duration", [](PlayerFixture&) { sim::setDuration(0.5); }, duration,
       "p1.get_duration()\n2 P.getDuration: duration:0.500000\nout 0.500000\n= 0"},
      {"duration unknown",
       {},
       duration,
       "p1.get_duration() failed\n2 P.getDuration: failed !!!\nout 77.000000\n= -1"},
      {"size before any report", {}, size, "out 7x8\n= -1"},
      {"nowhere to write to", [](PlayerFixture&) { sim::setDuration(1); }, no_out, "= -6"},
  });
}

TEST(VmpTransport, SeekClampsOnlyBeyondTheKnownDuration) {
  const struct {
    const char* name;
    double duration, requested, position, sent_ms;
  } cases[] = {
      {"no duration known any more", 0, 120, 7, 120000},
      {"negative duration counts as unknown", -1, 120, 7, 120000},
      {"inside", 100, 12.7, 7, 12700},
      {"exactly at the end is not clamped", 100, 100, 7, 100000},
      {"beyond the end goes to where we are", 100, 120, 7, 7000},
      {"beyond the end, position unknown", 100, 120, std::nan(""), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerFixture fixture;
    IMediaPlayer& player = fixture.withPlayer();
    if (c.duration <= 0) {
      knowDuration(fixture, 5);  // of a load before
    }
    knowDuration(fixture, c.duration);
    sim::setPosition(c.position);
    EXPECT_EQ(player.seek(c.requested), 0);
    char sent[64];
    snprintf(sent, sizeof(sent), "p1.seek(%.10g)\n", c.sent_ms);
    EXPECT_EQ(fixture.take({"p1.seek"}), sent);
    double shown = 0;
    EXPECT_EQ(player.getCurrentPosition(&shown), 0);
    EXPECT_EQ(shown, c.requested) << "until the seek is done, position is what was requested";
    EXPECT_EQ(fixture.take(), "");
    sim::deliverSeekDone(fixture.engine());
    sim::setPosition(3);
    EXPECT_EQ(player.getCurrentPosition(&shown), 0);
    EXPECT_EQ(shown, 3);
  }
}

TEST(VmpTransport, SeekLogsTargetAndClamp) {
  runRows({
      {"plain",
       {},
       [](IMediaPlayer& p) { return p.seek(12.7); },
       "2 P.seek: seconds: 12.700000\np1.seek(12700)\n= 0"},
      {"clamped",
       [](PlayerFixture& w) {
         knowDuration(w, 100);
         sim::setPosition(7);
       },
       [](IMediaPlayer& p) { return p.seek(120); },
       "2 P.seek: seconds: 120.000000\np1.get_position()\n"
       "2 P.seek: seek time(120.000000) is greater than duration(100.000000), adjust to current "
       "position 7.000000\np1.seek(7000)\n= 0"},
      {"clamped to the target of the seek before",
       [](PlayerFixture& w) {
         knowDuration(w, 100);
         w.player->seek(60);
       },
       [](IMediaPlayer& p) { return p.seek(120); },
       "2 P.seek: seconds: 120.000000\n"
       "2 P.seek: seek time(120.000000) is greater than duration(100.000000), adjust to current "
       "position 60.000000\np1.seek(60000)\n= 0"},
      {"refused: the target before stays",
       [](PlayerFixture& w) {
         w.player->seek(5);
         sim::fail("vexa_media_player_seek");
       },
       [](IMediaPlayer& p) {
         double shown = 0;
         const int result = p.seek(9);
         p.getCurrentPosition(&shown);
         return result * 100 + static_cast<int>(shown);
       },
       "2 P.seek: seconds: 9.000000\np1.seek(9000) failed\n= -95"},
      {"refused without one before: no target",
       [](PlayerFixture&) {
         sim::fail("vexa_media_player_seek");
         sim::setPosition(1);
       },
       [](IMediaPlayer& p) {
         double shown = 0;
         return p.seek(9) + p.getCurrentPosition(&shown);
       },
       "2 P.seek: seconds: 9.000000\np1.seek(9000) failed\np1.get_position()\n= -1"},
  });
}

constexpr char kDefaultAgent[] =
    "Mozilla/5.0 (Linux; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/47.0.2526.106 "
    "Safari/537.36 VEXA/4.0 HbbTV/1.4.1 (+DRM; KORVALIN; KORVALIN; v4.0; v1.0; KORVALIN; )  "
    "CE-HTML/1.0";

TEST(VmpTransport, LoadPreparesTheEngineInAFixedOrder) {
  PlayerFixture fixture;
  IMediaPlayer& player = fixture.withPlayer();
  EXPECT_EQ(player.load("http://a/b"), 0);
  EXPECT_EQ(fixture.take({"1", "2", "3", "p1", "read"}),
            "2 P.load: url:http://a/b\n"
            "read force_load_change_source\n"
            "2 P.load: get force_load_change_source error\n"
            "read PrefAudLang\n1 P.SetDeviceConfig: cannot read PrefAudioLang from sql\n"
            "read ADEnabled\n1 P.SetDeviceConfig: cannot read ADEnabled from sql\n"
            "read PrefSubLang\n1 P.SetDeviceConfig: cannot read PrefSubLang from sql\n"
            "p1.set_device_config(\"\", 0, \"\")\n"
            "read SubEnabled\n1 P.SetDeviceConfig: cannot read SubEnabled from sql\n"
            "read ParentalRating\n1 P.SetDeviceConfig: cannot read ParentalRating from sql\n"
            "2 P.SetDeviceConfig: SetDeviceConfig completed, audio_lang:, audio_desc:0, sub_lang:, "
            "sub_enable:0, audience_age:0\n"
            "p1.set_loop(1)\n"
            "3 P.load: UserAgent = sim/1.0\n"
            "p1.set_user_agent(\"sim/1.0\")\n"
            "p1.load(\"http://a/b\")\n");
}

TEST(VmpTransport, LoadGoesOnOrEndsAsEachStepFails) {
  const auto load = [](IMediaPlayer& p) { return p.load("u"); };
  const struct {
    const char* name;
    std::function<void()> stage;
    std::string expected;  // from the loop on
    int result;
  } cases[] = {
      {"loop refused", [] { sim::fail("vexa_media_player_set_loop"); }, "p1.set_loop(1) failed\n",
       -1},
      {"no agent", [] { sim::fail("vexa_ua_get_user_agent"); },
       std::string("p1.set_loop(1)\n2 P.load: get user agent fail, use default ua\n") +
           "3 P.load: UserAgent = " + kDefaultAgent + "\np1.set_user_agent(\"" + kDefaultAgent +
           "\")\np1.load(\"u\")\n",
       0},
      {"agent null", [] { sim::setUserAgent(std::nullopt); },
       std::string("p1.set_loop(1)\n2 P.load: get user agent fail, use default ua\n") +
           "3 P.load: UserAgent = " + kDefaultAgent + "\np1.set_user_agent(\"" + kDefaultAgent +
           "\")\np1.load(\"u\")\n",
       0},
      {"agent refused", [] { sim::fail("vexa_media_player_set_user_agent"); },
       "p1.set_loop(1)\n3 P.load: UserAgent = sim/1.0\np1.set_user_agent(\"sim/1.0\") failed\n"
       "2 P.load: set ua fail\np1.load(\"u\")\n",
       0},
      {"load refused", [] { sim::fail("vexa_media_player_load"); },
       "p1.set_loop(1)\n3 P.load: UserAgent = sim/1.0\np1.set_user_agent(\"sim/1.0\")\n"
       "p1.load(\"u\") failed\n",
       -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerFixture fixture;
    IMediaPlayer& player = fixture.withPlayer();
    c.stage();
    EXPECT_EQ(load(player), c.result);
    const std::string text = fixture.take();
    EXPECT_EQ(text.substr(std::min(text.size(), text.find("p1.set_loop"))), c.expected);
  }
}

TEST(VmpTransport, ConfiguredPatternsForceTheDisplayDuringLoad) {
  const std::string full(252, 'x');
  const struct {
    const char* name;
    std::string patterns;
    const char* url;
    bool forced;
    sim::TextFault fault = sim::TextFault::kProper;
  } cases[] = {
      {"first pattern", "live|tv", "http://x/live/1", true},
      {"second pattern", "live|tv", "http://x/tv", true},
      {"both patterns, one switch", "live|tv", "http://live/tv", true},
      {"no pattern", "live|tv", "http://x/movie", false},
      {"an empty pattern in the middle is in every URL", "live||tv", "http://x/movie", true},
      {"an empty pattern in front", "|live", "http://x/movie", true},
      {"a bar alone", "|", "http://x/movie", true},
      {"a bar at the end makes no pattern", "live|", "http://x/movie", false},
      {"no byte, no pattern", "", "http://x/movie", false},
      {"a null URL matches nothing", "|", nullptr, false},
      {"a list that fills the buffer is whole", full + "|abc", "http://ab", false},
      {"a longer list is cut", full + "|abcd", "http://abc", true},
      {"a length beyond the buffer", "live", "http://x/movie", false,
       sim::TextFault::kLengthTooLarge},
      {"a length beyond the buffer, full", full + "|abc", "http://abc", true,
       sim::TextFault::kLengthTooLarge},
      {"a negative length", "live", "http://x/live", false, sim::TextFault::kLengthNegative},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerFixture fixture;
    IMediaPlayer& player = fixture.withPlayer();
    sim::setText(Store::kBrowser, "force_load_change_source", c.patterns, c.fault);
    player.load(c.url);
    const std::string text = fixture.take({"2 P.load", "host", "p1.set_device_config"});
    EXPECT_EQ(text.substr(0, text.rfind("p1.set_device_config")),
              std::string("2 P.load: url:") + (c.url != nullptr ? c.url : "(null)") + "\n" +
                  (c.forced ? "2 P.load: url is match, change source to VOD\nhost VOD\n" : ""));
    VexaDisplaySourceMsg::getInstance()->changeDisplaySourceTo_DTV();
    EXPECT_EQ(fixture.take({"host"}), c.forced ? "host DTV\n" : "") << "the table has no player";
  }
}

TEST(VmpTransport, LoadPassesANullUrlToTheEngine) {
  PlayerFixture fixture;
  EXPECT_EQ(fixture.withPlayer().load(nullptr), -1);
  EXPECT_EQ(fixture.take({"p1.load"}), "p1.load(null) failed\n");
}

TEST(VmpTransport, OperationsWithoutAnEnginePassANullHandle) {
  PlayerFixture fixture;
  PlayerFixture::create();  // sets the engine up, should this be the first player
  fixture.take();
  sim::fail("vexa_media_player_create", 1);
  fixture.player = PlayerFixture::create();
  fixture.call(fixture.player.get(), "P");
  EXPECT_EQ(fixture.take(),
            "3 P.VmpImpl: construct Enter\ncreate() failed\n"
            "2 P.VmpImpl: create vmp player error!\n");
  IMediaPlayer& player = *fixture.player;
  double seconds = 0;
  EXPECT_EQ(player.play() + player.pause() + player.seek(1) + player.setVolume(1) +
                player.setPlayRate(1) + player.getDuration(&seconds) +
                player.setVideoWindow({1, 2, 3, 4}, false) + player.stop(false) + player.load("u") +
                player.getCurrentPosition(&seconds),
            -10);
  EXPECT_EQ(fixture.take({"null", "p"}),
            "null.start() failed\nnull.pause() failed\nnull.seek(1000) failed\n"
            "null.set_volume(1) failed\nnull.set_play_rate(0.001) failed\n"
            "null.get_duration() failed\nnull.set_video_rect(1,2 3x4) failed\nnull.stop() failed\n"
            "null.set_device_config(\"\", 0, \"\") failed\nnull.set_loop(1) failed\n");
  player.play();
  fixture.take();
  EXPECT_EQ(player.destroy(false), 0);
  EXPECT_EQ(fixture.take(), "2 P.destroy: destroy vmp player\n") << "neither engine nor display";
  VexaDisplaySourceMsg::getInstance()->removePlayer(&player);
  VexaDisplaySourceMsg::getInstance()->changeDisplaySourceTo_DTV();
}

TEST(VmpTransport, LoopCountLastsUntilStop) {
  PlayerFixture fixture;
  IMediaPlayer& player = fixture.withPlayer();
  const int32_t three = 3;
  player.setParam(vexa::E_PARAM_TYPE_LOOP_COUNT, &three, sizeof(three));
  player.load("u");
  player.load("u");
  player.stop(false);
  player.load("u");
  EXPECT_EQ(fixture.take({"p1.set_loop"}), "p1.set_loop(3)\np1.set_loop(3)\np1.set_loop(1)\n");
  player.setParam(vexa::E_PARAM_TYPE_LOOP_COUNT, &three, sizeof(three));
  sim::fail("vexa_media_player_stop", 1);
  EXPECT_EQ(player.stop(false), -1);
  player.load("u");
  EXPECT_EQ(fixture.take({"p1.set_loop"}), "p1.set_loop(1)\n") << "also when the stop is refused";
}

TEST(VmpTransport, HostIsRequestedWhenThePlayerCountsAsPlaying) {
  PlayerFixture fixture;
  IMediaPlayer& player = fixture.withPlayer();
  int back = 0;
  PlayerFixture::host_hook = [&] {
    PlayerFixture::host_hook = nullptr;
    back = VexaDisplaySourceMsg::getInstance()->VBchangeDisplaySourceTo_DTV();
  };
  EXPECT_EQ(player.play(), 0);
  EXPECT_EQ(back, -1) << "the host may not take the display from a player that plays";
}

TEST(VmpTransport, DestroyKeepsTheHandleUntilTheEngineHasEnded) {
  PlayerFixture fixture;
  IMediaPlayer& player = fixture.withPlayer();
  sim::onCall("vexa_media_player_destroy", [&] { player.pause(); });
  player.destroy(false);
  EXPECT_EQ(fixture.take({"stale", "null"}), "stale.pause() failed\n");
  sim::takeViolations();
}

TEST(VmpTransport, DestructorDestroysTheEnginePlayer) {
  PlayerFixture fixture;
  fixture.withPlayer().play();
  fixture.take();
  fixture.player.reset();
  EXPECT_EQ(fixture.take(),
            "2 P.~VmpImpl: destruct\n2 P.destroy: destroy vmp player\np1.destroy()\nhost DTV\n");
}

TEST(VmpTransport, LastOfTwoPlayersGivesTheDisplayBack) {
  PlayerFixture fixture;
  IMediaPlayer& first = fixture.withPlayer();
  const auto second = PlayerFixture::create();
  first.play();
  second->play();
  first.stop(false);
  EXPECT_EQ(fixture.take({"host"}), "host VOD\n");
  second->destroy(false);
  EXPECT_EQ(fixture.take({"host"}), "host DTV\n");
}

}  // namespace
