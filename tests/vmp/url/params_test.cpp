#include <cmath>
#include <cstring>
#include <set>
#include <stdexcept>

#include "tests/player_fixture.h"

namespace {

using sim::Store;
using vexa::IMediaPlayer;
using vexa::ParamType;

int set(IMediaPlayer& player, int type, const void* data, unsigned int size) {
  return player.setParam(static_cast<ParamType>(type), data, size);
}

TEST(VmpParams, SetParamRefusesOtherTypes) {
  PlayerFixture fixture;
  IMediaPlayer& player = fixture.withPlayer();
  const std::set<int> accepted = {
      vexa::E_PARAM_TYPE_RESERVED_2,       vexa::E_PARAM_TYPE_LOOP_COUNT,
      vexa::E_PARAM_TYPE_ADD_SUBTITLE_URL, vexa::E_PARAM_TYPE_SELECT_SUBTITLE_URL,
      vexa::E_PARAM_TYPE_SET_FONT,         vexa::E_PARAM_TYPE_USER_AGENT};
  for (int type = -1; type <= 30; ++type) {
    if (accepted.count(type) != 0) {
      continue;
    }
    const std::string number = std::to_string(type);
    const bool known = type >= 0 && type <= 28;
    EXPECT_EQ(fixture.run([&] { return set(player, type, nullptr, 0); }),
              "3 P.setParam: type: " + number + "\n2 P.setParam: " +
                  (known ? "imcompleted type:" : "failed type: ") + number + "\n= -1");
  }
  EXPECT_EQ(fixture.run([&] { return set(player, vexa::E_PARAM_TYPE_RESERVED_2, nullptr, 0); }),
            "3 P.setParam: type: 2\n= 0");
}

std::function<void(PlayerFixture&)> refuse(const char* function) {
  return [=](PlayerFixture&) { sim::fail(function); };
}

std::function<int(IMediaPlayer&)> text(int type, const char* data, unsigned int size) {
  return [=](IMediaPlayer& p) { return set(p, type, data, size); };
}

TEST(VmpParams, SetLoopCountIsStoredForTheNextLoad) {
  const auto loop = [](int32_t count) {
    return [=](IMediaPlayer& p) { return set(p, vexa::E_PARAM_TYPE_LOOP_COUNT, &count, 0); };
  };
  runRows({
      {"loop count",
       {},
       loop(3),
       "3 P.setParam: type: 13\n2 P.setParam: E_PARAM_TYPE_LOOP_COUNT:3\n"
       "2 P.setParam: loop count change from 1 to 3\n= 0"},
      {"the loop count it has",
       {},
       loop(1),
       "3 P.setParam: type: 13\n2 P.setParam: E_PARAM_TYPE_LOOP_COUNT:1\n= 0"},
      {"no loop count",
       {},
       text(vexa::E_PARAM_TYPE_LOOP_COUNT, nullptr, 4),
       "3 P.setParam: type: 13\n2 P.setParam: NULL point\n= -1"},
  });
}

TEST(VmpParams, AddSubtitlePassesTheRecordsTexts) {
  const auto subtitle = [](IMediaPlayer& p) {
    vexa::VexaSubtitleTrackInfo info;
    info.url = "http://s/a.vtt";
    info.kind = "subtitles";
    info.label = "";
    info.language = "eng";
    return set(p, vexa::E_PARAM_TYPE_ADD_SUBTITLE_URL, &info, sizeof(info));
  };
  runRows({
      {"subtitle",
       {},
       subtitle,
       "3 P.setParam: type: 20\n"
       "p1.add_subtitle_by_url(\"http://s/a.vtt\", \"subtitles\", \"\", \"eng\")\n= 0"},
      {"subtitle refused", refuse("vexa_media_player_add_subtitle_by_url"), subtitle,
       "3 P.setParam: type: 20\n"
       "p1.add_subtitle_by_url(\"http://s/a.vtt\", \"subtitles\", \"\", \"eng\") failed\n"
       "2 P.setParam: failed type: 20\n= -1"},
      {"no subtitle",
       {},
       text(vexa::E_PARAM_TYPE_ADD_SUBTITLE_URL, nullptr, 4),
       "3 P.setParam: type: 20\n2 P.setParam: NULL point\n= -1"},
  });
}

TEST(VmpParams, SetTextPassesAsManyBytesAsGiven) {
  runRows({
      {"selected subtitle, fewer bytes than the text has",
       {},
       text(vexa::E_PARAM_TYPE_SELECT_SUBTITLE_URL, "http://s/a.vttxxx", 14),
       "3 P.setParam: type: 21\n2 P.setParam: param:http://s/a.vtt\n"
       "p1.select_subtitle_by_url(\"http://s/a.vtt\")\n= 0"},
      {"selected subtitle refused", refuse("vexa_media_player_select_subtitle_by_url"),
       text(vexa::E_PARAM_TYPE_SELECT_SUBTITLE_URL, "x", 1),
       "3 P.setParam: type: 21\n2 P.setParam: param:x\np1.select_subtitle_by_url(\"x\") failed\n"
       "2 P.setParam: failed type: 21\n= -1"},
      {"font",
       {},
       text(vexa::E_PARAM_TYPE_SET_FONT, "/f.ttf", 6),
       "3 P.setParam: type: 22\n2 P.setParam: E_PARAM_TYPE_SET_FONT:/f.ttf\n"
       "p1.set_font_path(\"/f.ttf\")\n= 0"},
      {"font refused", refuse("vexa_media_player_set_font_path"),
       text(vexa::E_PARAM_TYPE_SET_FONT, "f", 1),
       "3 P.setParam: type: 22\n2 P.setParam: E_PARAM_TYPE_SET_FONT:f\n"
       "p1.set_font_path(\"f\") failed\n2 P.setParam: failed type: 22\n= -1"},
      {"agent",
       {},
       text(vexa::E_PARAM_TYPE_USER_AGENT, "agent/2.0", 5),
       "3 P.setParam: type: 28\n2 P.setParam: E_PARAM_TYPE_USER_AGENT:agent\n"
       "p1.set_user_agent(\"agent\")\n= 0"},
      {"agent refused", refuse("vexa_media_player_set_user_agent"),
       text(vexa::E_PARAM_TYPE_USER_AGENT, "a", 1),
       "3 P.setParam: type: 28\n2 P.setParam: E_PARAM_TYPE_USER_AGENT:a\n"
       "p1.set_user_agent(\"a\") failed\n2 P.setParam: failed type: 28\n= -1"},
      {"empty text without data",
       {},
       text(vexa::E_PARAM_TYPE_SET_FONT, nullptr, 0),
       "3 P.setParam: type: 22\n2 P.setParam: E_PARAM_TYPE_SET_FONT:\np1.set_font_path(\"\")\n= 0"},
  });
}

TEST(VmpParams, SetParamThrowsForNullTextWithASize) {
  PlayerFixture fixture;
  IMediaPlayer& player = fixture.withPlayer();
  for (const int type : {vexa::E_PARAM_TYPE_SELECT_SUBTITLE_URL, vexa::E_PARAM_TYPE_SET_FONT,
                         vexa::E_PARAM_TYPE_USER_AGENT}) {
    try {
      set(player, type, nullptr, 3);
      FAIL() << "no exception for " << type;
    } catch (const std::logic_error& error) {
      EXPECT_STREQ(error.what(), "basic_string::_M_construct null not valid");
    }
  }
  EXPECT_EQ(fixture.take({"p1"}), "");
}

std::function<int(IMediaPlayer&)> get(int type) {
  return [type](IMediaPlayer& p) {
    double out[2] = {-1, -2};
    unsigned int size = 5;
    const int result = p.getParam(static_cast<ParamType>(type), out, &size);
    char line[80];
    snprintf(line, sizeof(line), "out %g %g %u", out[0], out[1], size);
    sim::note(line);
    return result;
  };
}

void makeRangesKnown(PlayerFixture&) {
  sim::setStartDate(1.5e12);
  sim::setBuffered(1, 20.5);
  sim::setSeekableRange(0, 60);
}

TEST(VmpParams, GetParamReturnsRangesAndStartDateOfTheEngine) {
  runRows({
      {"start date", makeRangesKnown, get(vexa::E_PARAM_TYPE_TIMELINE_SHIFT),
       "3 P.getParam: type:5\np1.get_start_date()\n"
       "2 P.getParam: get E_PARAM_TYPE_TIMELINE_SHIFT 1500000000000.000000\n"
       "out 1.5e+12 -2 5\n= 0"},
      {"buffered", makeRangesKnown, get(vexa::E_PARAM_TYPE_BUFFERED),
       "3 P.getParam: type:6\np1.get_buffered()\n"
       "2 P.getParam: get E_PARAM_TYPE_BUFFERED:1.000000-20.500000\nout 1 20.5 5\n= 0"},
      {"seekable", makeRangesKnown, get(vexa::E_PARAM_TYPE_SEEKABLE_RANGE),
       "3 P.getParam: type:8\np1.get_seekable_range()\n"
       "2 P.getParam: get E_PARAM_TYPE_SEEKABLE_RANGE:0.000000-60.000000\nout 0 60 5\n= 0"},
  });
}

TEST(VmpParams, GetParamWritesNothingThatTheEngineDoesNotKnow) {
  runRows({
      {"no start date",
       {},
       get(vexa::E_PARAM_TYPE_TIMELINE_SHIFT),
       "3 P.getParam: type:5\np1.get_start_date() failed\n"
       "1 P.getParam: get E_PARAM_TYPE_TIMELINE_SHIFT failed!\nout -1 -2 5\n= -1"},
      {"nothing buffered",
       {},
       get(vexa::E_PARAM_TYPE_BUFFERED),
       "3 P.getParam: type:6\np1.get_buffered() failed\n"
       "1 P.getParam: get E_PARAM_TYPE_BUFFERED failed!\nout -1 -2 5\n= -1"},
      {"nothing seekable",
       {},
       get(vexa::E_PARAM_TYPE_SEEKABLE_RANGE),
       "3 P.getParam: type:8\np1.get_seekable_range() failed\n"
       "1 P.getParam: get E_PARAM_TYPE_SEEKABLE_RANGE failed!\nout -1 -2 5\n= -1"},
  });
}

TEST(VmpParams, GetParamRefusesOtherTypesAndNullArguments) {
  runRows({
      {"not served", makeRangesKnown, get(vexa::E_PARAM_TYPE_LOOP_COUNT),
       "3 P.getParam: type:13\nout -1 -2 5\n= -1"},
      {"no size", makeRangesKnown,
       [](IMediaPlayer& p) {
         double out[2];
         return p.getParam(vexa::E_PARAM_TYPE_BUFFERED, out, nullptr);
       },
       "3 P.getParam: type:6\n2 P.getParam: NULL point\n= -1"},
      {"no data, type not served", makeRangesKnown,
       [](IMediaPlayer& p) {
         unsigned int size = 0;
         return p.getParam(static_cast<ParamType>(99), nullptr, &size);
       },
       "3 P.getParam: type:99\n2 P.getParam: NULL point\n= -1"},
  });
}

TEST(VmpParams, LoadAppliesTheViewersPreferences) {
  const auto preferences = [] {
    sim::setText(Store::kReceiver, "PrefAudLang", "deu");
    sim::setInt(Store::kReceiver, "ADEnabled", 5);
    sim::setText(Store::kReceiver, "PrefSubLang", "eng");
    sim::setInt(Store::kReceiver, "SubEnabled", -1);
    sim::setInt(Store::kReceiver, "ParentalRating", 0);
  };
  const std::string completed = "2 P.SetDeviceConfig: SetDeviceConfig completed, ";
  const struct {
    const char* name;
    std::function<void()> stage;
    std::string expected;
  } cases[] = {
      {"all there",
       {},
       "p1.set_device_config(\"deu\", 1, \"eng\")\np1.enable_subtitle(1)\n"
       "p1.set_audience_age(0)\n" +
           completed +
           "audio_lang:deu, audio_desc:5, sub_lang:eng, sub_enable:-1, audience_age:0\n"},
      {"the engine refuses all",
       [] {
         sim::fail("vexa_media_player_set_device_config");
         sim::fail("vexa_media_player_enable_subtitle");
         sim::fail("vexa_media_player_set_audience_age");
       },
       "p1.set_device_config(\"deu\", 1, \"eng\") failed\n"
       "1 P.SetDeviceConfig: set device config failed\n"
       "p1.enable_subtitle(1) failed\n1 P.SetDeviceConfig: set subtitle enable failed\n"
       "p1.set_audience_age(0) failed\n1 P.SetDeviceConfig: set audience age failed\n" +
           completed +
           "audio_lang:deu, audio_desc:5, sub_lang:eng, sub_enable:-1, audience_age:0\n"},
      {"long and unterminated languages",
       [] {
         sim::setText(Store::kReceiver, "PrefAudLang", "deutsch", sim::TextFault::kUnterminated);
         sim::setText(Store::kReceiver, "PrefSubLang", "english");
         sim::setInt(Store::kReceiver, "SubEnabled", 0);
         sim::setInt(Store::kReceiver, "ADEnabled", 0);
         sim::setInt(Store::kReceiver, "ParentalRating", 18);
       },
       "p1.set_device_config(\"deu\", 0, \"eng\")\np1.enable_subtitle(0)\n"
       "p1.set_audience_age(18)\n" +
           completed +
           "audio_lang:deu, audio_desc:0, sub_lang:eng, sub_enable:0, audience_age:18\n"},
      {"one missing in the middle",
       [] {
         sim::remove(Store::kReceiver, "PrefSubLang");
         sim::remove(Store::kReceiver, "SubEnabled");
       },
       "1 P.SetDeviceConfig: cannot read PrefSubLang from sql\n"
       "p1.set_device_config(\"deu\", 1, \"\")\n"
       "1 P.SetDeviceConfig: cannot read SubEnabled from sql\np1.set_audience_age(0)\n" +
           completed + "audio_lang:deu, audio_desc:5, sub_lang:, sub_enable:0, audience_age:0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerFixture fixture;
    IMediaPlayer& player = fixture.withPlayer();
    preferences();
    if (c.stage) {
      c.stage();
    }
    EXPECT_EQ(player.load("u"), 0);
    EXPECT_EQ(fixture.take({"1 P.SetDeviceConfig", "2 P.SetDeviceConfig", "p1.set_device",
                            "p1.enable", "p1.set_aud"}),
              c.expected);
  }
}

}  // namespace
