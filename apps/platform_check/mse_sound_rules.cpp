// The MSE engine with sound: what the two kinds of frames share, and what each has for itself.
#include "apps/platform_check/adts.h"
#include "apps/platform_check/implementations.h"
#include "apps/platform_check/mse_client.h"

namespace check {
namespace {

Sound soundFor(const Options& options) {
  Sound sound = options.adts.empty() ? madeUpSound() : soundOf(options.adts);
  expect(sound.frames.size() >= kFewestSoundFrames, "%zu frames in the file of --adts are too few",
         sound.frames.size());
  return sound;
}

// A player that takes sound next to the picture.
class SoundPlayer : public MsePlayer {
 public:
  explicit SoundPlayer(const Options& options) : SoundPlayer(options, soundFor(options)) {}
  SoundPlayer(const Options& options, Sound sound)
      : MsePlayer(options),
        rate_(sound.rate),
        channels_(sound.channels),
        audio_(VEXA_MSE_FRAME_AUDIO, std::move(sound.frames), 1e9 * kSamplesOfFrame / rate_) {
    audio_.setPlayer(handle());
  }

  MseFeed& audio() { return audio_; }

  void describeAudio() {
    expect(vexa_mse_player_set_audio_param(handle(), VEXA_MSE_CODEC_AAC, rate_, channels_) == 0,
           "set_audio_param refused codec %d, %d Hz, %d channels", VEXA_MSE_CODEC_AAC, rate_,
           channels_);
  }
  void describeBoth() {
    describe();
    describeAudio();
  }
  void feedBoth(double from, double until) {
    video().feedTime(from, until);
    audio_.feedTime(from, until);
  }
  void markEnd() {
    expect(vexa_mse_player_set_end_of_stream(handle()) == 0, "set_end_of_stream was refused");
  }
  void end() { expect(vexa_mse_player_destroy(handle()) == 0, "destroy failed"); }

 private:
  int rate_;
  int channels_;
  MseFeed audio_;
};

// Each of the two kinds, with the other one.
struct Pair {
  const char* name;
  MseFeed* one;
  MseFeed* other;
};

// Runs `rule` on two players, one after the other: with the video as `one`, and with the sound.
void withEachKind(const Options& options,
                  const std::function<void(SoundPlayer*, const Pair&)>& rule) {
  for (const bool is_video : {true, false}) {
    SoundPlayer player(options);
    player.describeBoth();
    const Pair pair = is_video ? Pair{"video", &player.video(), &player.audio()}
                               : Pair{"sound", &player.audio(), &player.video()};
    rule(&player, pair);
    player.end();
  }
}

constexpr double kShort = 0.4, kLong = 1.6;  // of two streams that end apart. Unit: seconds.

void paramTaken(const Options& options) {
  const SoundPlayer player(options);
  for (const int rate : {44100, 48000}) {
    for (const int channels : {1, 2}) {
      expect(
          vexa_mse_player_set_audio_param(player.handle(), VEXA_MSE_CODEC_AAC, rate, channels) == 0,
          "set_audio_param refused codec %d, %d Hz, %d channels", VEXA_MSE_CODEC_AAC, rate,
          channels);
    }
  }
  expect(vexa_mse_player_set_audio_param(player.handle(), VEXA_MSE_CODEC_H264, 48000, 2) != 0,
         "set_audio_param took codec %d, which is video", VEXA_MSE_CODEC_H264);
  expect(vexa_mse_player_set_video_param(player.handle(), VEXA_MSE_CODEC_AAC, 640, 360) != 0,
         "set_video_param took codec %d, which is sound", VEXA_MSE_CODEC_AAC);
}

void ownQueues(const Options& options) {
  withEachKind(options, [](SoundPlayer*, const Pair& kinds) {
    kinds.one->fill(0);
    for (std::size_t i = 0; i < kinds.other->indexAt(1); ++i) {
      expect(kinds.other->append(i) == 0,
             "the queue of %s is full, and frame %zu of the other was "
             "refused",
             kinds.name, i);
    }
  });
}

void frameConsumed(const Options& options) {
  SoundPlayer player(options);
  player.describeBoth();
  player.video().feedTime(0, 1);
  const MseFeed& audio = player.audio();
  for (std::size_t i = 0; i < audio.indexAt(1); ++i) {
    GuardedBuffer bytes("the bytes of a frame of sound", audio.bytes(i).data(),
                        audio.bytes(i).size());
    const VexaMseFrame value = audio.record(bytes.as(), i);
    GuardedBuffer frame("the record of a frame of sound", &value, sizeof(value));
    expect(vexa_mse_player_append_frame(player.handle(), frame.as<VexaMseFrame>()) == 0,
           "frame %zu of the sound was refused", i);
    bytes.revoke();
    frame.revoke();
  }
  player.start();
  elapse(kQuiet);
}

// Rate and channels are in the description alone.
void rawFrames(const Options& options) {
  Sound sound = soundFor(options);
  for (std::string& frame : sound.frames) {
    frame = withoutHeader(frame);
  }
  SoundPlayer player(options, std::move(sound));
  player.describeAudio();
  player.audio().feedTime(0, 1);
  player.markEnd();
  const Time then = now();
  player.start();
  player.reports().await("end_of_stream", Kind::kEnd);
  expect(secondsSince(then) > 0.5, "a second of sound without headers ended after %g s",
         secondsSince(then));
  expect(player.reports().count(Kind::kError) == 0, "sound without headers was an error");
}

void bothAwaited(const Options& options) {
  withEachKind(options, [](SoundPlayer* player, const Pair& kinds) {
    kinds.one->feedTime(0, 1);
    expect(vexa_mse_player_start(player->handle()) == 0, "start was refused");
    player->reports().expectNone("state 2 before a frame of the other kind,", Kind::kState,
                                 VEXA_MSE_PLAYER_STATE_PLAYING, 0, milliseconds(500));
    kinds.other->feedTime(0, 1);
    player->reports().await("state 2 with frames of both kinds", Kind::kState,
                            VEXA_MSE_PLAYER_STATE_PLAYING);
  });
}

// The position goes a second a second for some time, and stands while it is paused.
void expectRunsAndPauses(SoundPlayer* player) {
  const double from = player->position();
  const Time then = now();
  elapse(milliseconds(600));
  const double speed = (player->position() - from) / secondsSince(then);
  expect(speed > 0.75 && speed < 1.25, "the position goes %g in a second", speed);
  player->pause();
  const double held = player->position();
  elapse(milliseconds(300));
  expect(player->position() - held < 0.1, "paused, and from %g to %g s", held, player->position());
}

void soundAlone(const Options& options) {
  SoundPlayer player(options);
  player.describeAudio();
  player.audio().feedTime(0, 2);
  player.start();
  elapse(milliseconds(100));
  expectRunsAndPauses(&player);
  player.markEnd();
  player.start();
  player.reports().await("end_of_stream", Kind::kEnd);
  expect(player.reports().count(Kind::kFirstFrame) == 0, "sound has a first frame");
  expect(player.reports().count(Kind::kError) == 0, "sound was an error");
}

void positionOfLonger(const Options& options) {
  withEachKind(options, [](SoundPlayer* player, const Pair& kinds) {
    kinds.one->feedTime(0, kShort);
    kinds.other->feedTime(0, kLong + 1);
    player->markEnd();
    player->start();
    for (const Time begin = now(); player->position() < kShort + 0.2;) {
      expect(secondsSince(begin) < 4, "%s ends at %g s, and there the position stands: %g s",
             kinds.name, kShort, player->position());
      elapse(milliseconds(10));
    }
    expectRunsAndPauses(player);
  });
}

void enough(const Options& options) {
  withEachKind(options, [](SoundPlayer* player, const Pair& kinds) {
    std::size_t taken = 0;
    while (taken < kinds.one->indexAt(3) && kinds.one->append(taken) == 0) {
      ++taken;
    }
    if (taken == kinds.one->indexAt(3)) {  // otherwise it is full, and that is enough
      player->reports().expectNone("buffer_state with frames of one kind,", Kind::kBuffer);
    }
    kinds.other->fill(0);
    kinds.one->fill(taken);
    player->reports().await("buffer_state 1", Kind::kBuffer, VEXA_MSE_PLAYER_BUFFER_ENOUGH);
    player->reports().expectNone("buffer_state", Kind::kBuffer, kAnyValue, 1);
  });
}

void endOfLonger(const Options& options) {
  withEachKind(options, [](SoundPlayer* player, const Pair& kinds) {
    kinds.one->feedTime(0, kShort);
    kinds.other->feedTime(0, kLong);
    player->markEnd();
    const Time then = now();
    player->start();
    player->reports().await("end_of_stream", Kind::kEnd);
    expect(secondsSince(then) > kLong - 0.5,
           "%s ends at %g s, the other kind at %g s, and the end came after %g s", kinds.name,
           kShort, kLong, secondsSince(then));
    player->reports().expectNone("end_of_stream", Kind::kEnd, kAnyValue, 1);
  });
}

void endAgain(const Options& options) {
  SoundPlayer player(options);
  player.describeBoth();
  player.feedBoth(0, 0.8);
  player.markEnd();
  player.start();
  player.reports().await("end_of_stream", Kind::kEnd);
  const Time then = now();
  player.feedBoth(0.8, 1.6);
  player.markEnd();
  player.reports().await("a second end_of_stream", Kind::kEnd, kAnyValue, 2);
  expect(secondsSince(then) > 0.3, "0.8 s of frames after an end ended after %g s",
         secondsSince(then));
}

// A full queue has room again as soon as it is dropped.
void expectRoom(MseFeed* feed, std::size_t index, const char* call) {
  for (const Time then = now(); feed->append(index) != 0;) {
    expect(secondsSince(then) < 1, "the queue of sound is still full 1 s after %s", call);
    elapse(milliseconds(10));
  }
}

void soundDropped(const Options& options) {
  SoundPlayer player(options);
  player.describeBoth();
  player.video().feedTime(0, 1);
  player.audio().fill(0);
  expect(vexa_mse_player_seek(player.handle(), 20000) == 0, "seek was refused");
  const std::size_t at_target = player.audio().indexAt(20);
  expectRoom(&player.audio(), at_target, "seek");
  player.audio().fill(at_target + 1);
  expect(vexa_mse_player_stop(player.handle()) == 0, "stop was refused");
  player.describeBoth();
  expectRoom(&player.audio(), 0, "stop");
}

// The browser plays a film, and then one without sound.
void soundLeft(const Options& options) {
  SoundPlayer player(options);
  player.describeBoth();
  player.feedBoth(0, 1);
  player.start();
  expect(vexa_mse_player_stop(player.handle()) == 0, "stop was refused");
  player.reports().await("state 1", Kind::kState, VEXA_MSE_PLAYER_STATE_STOPPED);
  player.play();
}

const Implementation kImplementations[] = {
    {"mse-audio-param", paramTaken, Needs::kSound},
    {"mse-audio-append", ownQueues, Needs::kSound},
    {"mse-audio-copy-frame", frameConsumed, Needs::kSound},
    {"mse-audio-raw", rawFrames, Needs::kSound},
    {"mse-audio-awaited", bothAwaited, Needs::kSound},
    {"mse-audio-alone", soundAlone, Needs::kSound},
    {"mse-audio-position", positionOfLonger, Needs::kSound},
    {"mse-audio-enough", enough, Needs::kSound},
    {"mse-audio-end", endOfLonger, Needs::kSound},
    {"mse-audio-end-again", endAgain, Needs::kSound},
    {"mse-audio-drops", soundDropped, Needs::kSound},
    {"mse-audio-left", soundLeft, Needs::kSound},
};

}  // namespace

std::vector<Implementation> mseSoundRules() {
  return {std::begin(kImplementations), std::end(kImplementations)};
}

}  // namespace check
