// What a player of the library is given of the SourceBuffers.
#include "apps/browser/page/mse/presentation.h"

#include <cmath>
#include <map>

#include "platform/sim/sim_mse.h"
#include "tests/browser/segments.h"
#include "tests/player_fixture.h"

namespace {

using namespace browser::mse;
using namespace segments;

void append(SourceBuffer* buffer, const Bytes& bytes) {
  ASSERT_FALSE(
      buffer->append(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).is_broken);
}

// A presentation on the simulated platform; what the engine is asked becomes words: "v1200" a video
// frame at 1200 ms, "a40" a sound, "seek11000", "end".
struct Fixture : PlayerFixture {
  Fixture() {
    sim::setMinLogLevel(1);
    player.reset(vexa::IMediaPlayer::create(0, static_cast<vexa::VexaLoadType>(1)));
    presentation = std::make_unique<Presentation>(player.get());
    take();
  }
  ~Fixture() {
    presentation.reset();
    player->destroy(false);
  }

  std::string fed() {
    presentation->feed();
    return words();
  }

  std::string words() {
    std::string text;
    for (std::string lines = take(); !lines.empty();) {
      const std::string line = lines.substr(0, lines.find('\n'));
      lines.erase(0, line.size() + 1);
      const std::string word = wordOf(line);
      text += text.empty() || word.empty() ? word : " " + word;
    }
    return text;
  }

  static std::string wordOf(const std::string& line) {
    const size_t last = line.rfind(", ");
    const auto milliseconds = [&] {
      return std::to_string(std::stoull(line.substr(last + 2)) / 1000000);
    };
    const auto has = [&](const char* beginning) { return line.rfind(beginning, 0) == 0; };
    if (has("m1.append_frame(1, ")) {
      return "v" + milliseconds();
    }
    if (has("m1.append_frame(2, ")) {
      return "a" + milliseconds();
    }
    if (has("m1.seek(")) {
      return "seek" + line.substr(8, line.find(')') - 8);
    }
    if (has("m1.set_end_of_stream")) {
      return "end";
    }
    if (has("m1.set_video_param(")) {
      return "video" + line.substr(19, line.find(')') - 19);
    }
    return has("m1.set_audio_param(") ? "audio" + line.substr(19, line.find(')') - 19) : "";
  }

  std::unique_ptr<Presentation> presentation;
};

const Bytes kVideoInit = mp4Init({{1}});
const Bytes kSoundInit = mp4Init({{1, true}});

TEST(MsePresentation, StreamsAreDescribedTogetherAndFedInTheOrderOfDecoding) {
  Fixture world;
  SourceBuffer video({});
  SourceBuffer sound({});
  world.presentation->add(&video);
  world.presentation->add(&sound);
  append(&video,
         kVideoInit + mp4Fragment(1, 0, {{100, true, 100}, {100, false, 200}, {100, false}}));
  append(&sound, kSoundInit);
  EXPECT_EQ(world.fed(), "video27, 320, 240 audio17, 44100, 2 v100 v300 v200");
  append(&sound, mp4Fragment(1, 0, run(2, 1)));
  EXPECT_EQ(world.fed(), "a0 a100");
  EXPECT_EQ(world.fed(), "");
}

TEST(MsePresentation, FeedingStaysNearThePositionAndStreamsNearEachOther) {
  Fixture world;
  SourceBuffer video({});
  SourceBuffer sound({});
  world.presentation->add(&video);
  append(&video, kVideoInit + mp4Fragment(1, 0, run(100, 10)));
  std::string all = world.fed();
  EXPECT_EQ(all.substr(all.rfind(' ')), " v4000");
  sim::setPosition(2);
  all = world.fed();
  EXPECT_EQ(all.substr(all.rfind(' ')), " v6000");
  world.presentation->add(&sound);
  append(&sound, kSoundInit);
  world.presentation->seek(2);
  all = world.fed();
  EXPECT_EQ(all.substr(all.rfind(' ')), " v3500");
}

TEST(MsePresentation, ASeekGoesToAnyTimeAlthoughTheLibraryGoesToWholeSeconds) {
  struct Case {
    double time;
    const char* words;
    double after;  // where the page is when the engine has moved on by half a second
  };
  const Case cases[] = {
      {2.4, "seek3000 v2600 v2700", 2.9},     // 600 ms late, from the key frame at 2.0
      {2, "seek2000 v2000 v2100", 2.5},       //
      {0.25, "seek1000 v750 v850", 0.75},     //
      {1.9996, "seek2000 v1000 v1100", 2.5},  // to the millisecond
      {-1, "seek0 v0 v100", 0.5},
      {NAN, "seek0 v0 v100", 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    Fixture world;
    SourceBuffer video({});
    world.presentation->add(&video);
    append(&video, kVideoInit + mp4Fragment(1, 0, run(40, 10)));
    world.presentation->feed();
    world.take();
    const double target = c.time > 0 ? c.time : 0;
    EXPECT_EQ(world.presentation->seek(c.time), 0);
    const double engine = std::ceil(target - 0.0005);
    sim::setPosition(engine);
    EXPECT_DOUBLE_EQ(world.presentation->position(), target);
    world.presentation->feed();
    const std::string words = world.words();
    EXPECT_EQ(words.substr(0, strlen(c.words)), c.words);
    sim::setPosition(engine + 0.5);
    EXPECT_NEAR(world.presentation->position(), c.after, 0.001);
  }
}

TEST(MsePresentation, RefusedFramesAreGivenAgain) {
  Fixture world;
  SourceBuffer video({});
  world.presentation->add(&video);
  append(&video, kVideoInit + mp4Fragment(1, 0, run(3, 3)));
  sim::fail("vexa_mse_player_append_frame", 1);
  EXPECT_EQ(world.fed(), "video27, 320, 240 v0");
  EXPECT_EQ(world.fed(), "v0 v100 v200");
  EXPECT_EQ(world.presentation->statistics().refusals, 1);
  EXPECT_EQ(world.presentation->statistics().frames, 3);
}

TEST(MsePresentation, GapsAreNotCrossedAndSmallOnesAre) {
  Fixture world;
  SourceBuffer video({});
  world.presentation->add(&video);
  append(&video, kVideoInit + mp4Fragment(1, 500, run(2, 2)) + mp4Fragment(1, 790, run(1, 1)) +
                     mp4Fragment(1, 1200, run(1, 1)));
  EXPECT_EQ(world.fed(), "video27, 320, 240 v500 v600 v790");
  EXPECT_NEAR(world.presentation->playableEnd(0), 0.89, 1e-9);
  EXPECT_NEAR(world.presentation->playableEnd(1.2), 1.3, 1e-9);
  EXPECT_EQ(world.presentation->playableEnd(1), -1);
  append(&video, mp4Fragment(1, 900, run(3, 3)));
  EXPECT_EQ(world.fed(), "v900 v1000 v1100 v1200");
}

TEST(MsePresentation, TheEndIsMarkedOnceForWhatWasFedWhenAllIsPushed) {
  Fixture world;
  SourceBuffer video({});
  SourceBuffer sound({});
  world.presentation->add(&video);
  world.presentation->add(&sound);
  append(&video, kVideoInit + mp4Fragment(1, 0, run(60, 60)));
  append(&sound, kSoundInit + mp4Fragment(1, 0, run(5, 1)));
  world.presentation->setEnded(true);
  EXPECT_EQ(world.fed().find("end"), std::string::npos);
  sim::setPosition(3);
  const std::string rest = world.fed();
  EXPECT_EQ(rest.substr(rest.find("end")), "end");
  EXPECT_EQ(world.fed(), "");
  world.presentation->setEnded(false);
  append(&video, mp4Fragment(1, 6000, run(1, 1)));
  EXPECT_EQ(world.fed(), "");  // not without sound
  world.presentation->setEnded(true);
  // Both kinds are marked again, and the library has counted both before.
  EXPECT_EQ(world.fed(), "v6000 end end");
}

TEST(MsePresentation, WhatWasReplacedAfterItWasPushedIsPlayedAsItIsNow) {
  struct Case {
    const char* name;
    std::function<void(SourceBuffer*)>
        act;  // on frames from 0 to 2 s, all pushed; playback is at 0.5 s
    const char* words;
    int resyncs;
  };
  const Case cases[] = {
      {"a key frame where the pushed ones end goes on",
       [](SourceBuffer* video) { append(video, mp4Fragment(1, 2000, run(2, 2))); }, "v2000 v2100",
       0},
      {"replaced in the middle of a group, a key frame soon after",
       [](SourceBuffer* video) { append(video, mp4Fragment(1, 1500, run(10, 8))); }, "v2300 v2400",
       0},
      {"replaced in the middle of a group, none soon after",
       [](SourceBuffer* video) { append(video, mp4Fragment(1, 1500, run(20, 20))); },
       "seek1000 v500 v600 v700 v800 v900 v1000", 1},
      {"removed ahead of playback", [](SourceBuffer* video) { video->remove(1, 2); },
       "seek1000 v500 v600 v700 v800 v900 v1000 v1100 v1200 v1300 v1400", 1},
      {"removed before playback", [](SourceBuffer* video) { video->remove(0, 0.2); }, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture world;
    SourceBuffer video({});
    world.presentation->add(&video);
    append(&video, kVideoInit + mp4Fragment(1, 0, run(20, 10)));
    world.presentation->feed();
    sim::setPosition(0.5);
    world.take();
    c.act(&video);
    world.presentation->feed();
    sim::setPosition(1);  // where a seek of its own goes
    const std::string words = world.fed();
    EXPECT_EQ(words.substr(0, strlen(c.words)), c.words);
    EXPECT_EQ(world.presentation->statistics().resyncs, c.resyncs);
  }
}

TEST(MsePresentation, SizeAndShownFramesAreThoseOfThePosition) {
  Fixture world;
  SourceBuffer video({});
  world.presentation->add(&video);
  EXPECT_EQ(world.presentation->videoAt(0), nullptr);
  Bytes larger = avcEntry();
  larger.replace(32, 4, u16(640) + u16(360));
  const Mp4Track second = {1, false, "", 1000, larger};
  append(&video, kVideoInit + mp4Fragment(1, 0, run(10, 10)) + mp4Init({second}) +
                     mp4Fragment(1, 1000, run(10, 10)));
  EXPECT_EQ(world.presentation->videoAt(0.95)->width, 320);
  EXPECT_EQ(world.presentation->videoAt(1)->width, 640);
  EXPECT_NE(world.fed().find("v900 video27, 640, 360 v1000"), std::string::npos);
  sim::setPosition(1.05);
  EXPECT_EQ(world.presentation->shownFrames(), 11);
  world.presentation->seek(0);
  sim::setPosition(0);
  world.presentation->feed();
  EXPECT_EQ(world.presentation->shownFrames(), 12);
}

TEST(MsePresentation, AStreamThatThePlayerRefusesFails) {
  Fixture world;
  SourceBuffer video({});
  world.presentation->add(&video);
  append(&video, kVideoInit + mp4Fragment(1, 0, run(1, 1)));
  sim::fail("vexa_mse_player_set_video_param");
  world.presentation->feed();
  EXPECT_TRUE(world.presentation->hasFailed());
  EXPECT_EQ(world.presentation->statistics().frames, 0);
}

TEST(MsePresentation, ADroppedBufferIsFedNoMore) {
  Fixture world;
  SourceBuffer video({});
  auto sound = std::make_unique<SourceBuffer>(SegmentType{});
  world.presentation->add(&video);
  world.presentation->add(sound.get());
  append(&video, kVideoInit + mp4Fragment(1, 0, run(2, 2)));
  append(sound.get(), kSoundInit + mp4Fragment(1, 0, run(1, 1)));
  world.presentation->drop(sound.get());
  sound.reset();
  EXPECT_EQ(world.fed(), "video27, 320, 240 v0 v100");
}

}  // namespace
