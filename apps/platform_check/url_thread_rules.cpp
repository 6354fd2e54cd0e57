// Which threads the URL engine calls back on, and what may be done meanwhile.
#include <future>

#include "apps/platform_check/implementations.h"
#include "apps/platform_check/url_player.h"

namespace check {
namespace {

void visitAllStates(UrlPlayer* player, const Options& options) {
  player->play(options.media);
  player->seek(1);
  player->pause();
}

void oneAtATime(const Options& options) {
  UrlPlayer player([](const Report&) { elapse(milliseconds(20)); });
  visitAllStates(&player, options);
  elapse(kQuiet);
  expect(!player.reports().overlapped(), "two callbacks ran at a time");
}

void oneThread(const Options& options) {
  UrlPlayer player;
  visitAllStates(&player, options);
  elapse(kQuiet);
  expectOneThread(player.reports());
}

void notFromCalls(const Options& options) {
  UrlPlayer player;
  visitAllStates(&player, options);
  vexa_media_player_set_play_rate(player.handle(), 2);
  vexa_media_player_select_track(player.handle(), VEXA_MEDIA_PLAYER_TRACK_AUDIO, 0);
  vexa_media_player_stop(player.handle());
  vexa_media_player_load(player.handle(), missingOf(options).c_str());
  elapse(kQuiet);
  vexa_media_player_destroy(player.handle());
  expectNoneOnThisThread(player.reports());
}

// Ends a player and watches it. The callback in progress must have ended, too.
void destroyAndWatch(UrlPlayer* player) {
  expect(vexa_media_player_destroy(player->handle()) == 0, "destroy failed");
  expect(!player->reports().inProgress(), "destroy returned while a callback ran");
  const std::size_t count = player->reports().all().size();
  elapse(kQuiet);
  expect(player->reports().all().size() == count, "a callback came after destroy had returned");
}

void noneAfterDestroy(const Options& options) {
  const auto slow = [](const Report&) { elapse(milliseconds(30)); };
  UrlPlayer loading(slow);
  loading.load(options.media);
  loading.reports().await("state 2", Kind::kState, VEXA_MEDIA_PLAYER_STATE_LOADING);
  destroyAndWatch(&loading);

  UrlPlayer seeking(slow);
  seeking.loadWhole(options.media);
  expect(vexa_media_player_seek(seeking.handle(), 1000) == 0, "seek was refused");
  destroyAndWatch(&seeking);

  UrlPlayer playing(slow);
  playing.play(options.media);
  vexa_media_player_pause(playing.handle());
  destroyAndWatch(&playing);
}

void destroyInside(const Options& options) {
  static std::promise<int> result;
  static std::atomic<VexaMediaPlayerHandle> handle{nullptr};
  UrlPlayer player([](const Report& report) {
    if (report.kind == Kind::kState && report.value == VEXA_MEDIA_PLAYER_STATE_LOADED) {
      result.set_value(vexa_media_player_destroy(handle));
    }
  });
  handle = player.handle();
  player.load(options.media);
  std::future<int> answered = result.get_future();
  expect(answered.wait_for(kSoon) == std::future_status::ready,
         "destroy from inside a callback did not return");
  expect(answered.get() == 0, "destroy from inside a callback failed");
  const std::size_t count = player.reports().all().size();
  elapse(kQuiet);
  expect(player.reports().all().size() == count, "a callback came after destroy inside another");
}

void callsInside(const Options& options) {
  static std::atomic<VexaMediaPlayerHandle> handle{nullptr};
  static std::atomic<bool> refused{false};
  UrlPlayer player([](const Report& report) {
    if (report.kind == Kind::kSize || report.kind == Kind::kState) {
      const VexaRect rect = {0, 0, 1280, 720};
      refused = refused || vexa_media_player_set_video_rect(handle, &rect, 1) != 0;
      double seconds = 0;
      vexa_media_player_get_position(handle, &seconds);
    }
  });
  handle = player.handle();
  visitAllStates(&player, options);
  expect(!refused, "set_video_rect from inside a callback failed");
}

// What a page does in its handlers of events: each call comes from inside the report before it.
void transportInside(const Options& options) {
  static std::atomic<VexaMediaPlayerHandle> handle{nullptr};
  static std::atomic<const char*> refused{nullptr};
  static const std::string& url = *new std::string(options.media);
  static bool is_second = false;
  const auto note = [](int result, const char* call) {
    if (result != 0) {
      refused = call;
    }
  };
  UrlPlayer player([note](const Report& report) {
    if (report.kind == Kind::kSeekDone) {
      note(vexa_media_player_stop(handle), "stop");
    } else if (report.kind != Kind::kState || is_second) {
      return;
    }
    switch (report.value) {
      case VEXA_MEDIA_PLAYER_STATE_LOADED:
        return note(vexa_media_player_start(handle), "start");
      case VEXA_MEDIA_PLAYER_STATE_PLAYING:
        return note(vexa_media_player_pause(handle), "pause");
      case VEXA_MEDIA_PLAYER_STATE_PAUSED:
        return note(vexa_media_player_seek(handle, 1000), "seek");
      case VEXA_MEDIA_PLAYER_STATE_STOPPED:
        is_second = true;
        return note(vexa_media_player_load(handle, url.c_str()), "load");
      default:
        return;
    }
  });
  handle = player.handle();
  player.load(options.media);
  player.expectTransport("2 4 5 6 7 done 1 2 4");
  expect(refused == nullptr, "%s from inside a callback was refused", refused.load());
}

void callsDoNotWait(const Options& options) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  UrlPlayer player([released](const Report& report) {
    if (report.kind == Kind::kState && report.value == VEXA_MEDIA_PLAYER_STATE_LOADED) {
      released.wait_for(std::chrono::seconds(5));
    }
  });
  player.loadWhole(options.media);
  const Time then = now();
  double seconds = 0;
  vexa_media_player_set_volume(player.handle(), 50);
  vexa_media_player_get_duration(player.handle(), &seconds);
  vexa_media_player_start(player.handle());
  vexa_media_player_pause(player.handle());
  vexa_media_player_seek(player.handle(), 1000);
  const double took = secondsSince(then);
  release.set_value();
  expect(took < 1, "calls took %g s while a callback ran", took);
}

void callbacksApart(const Options& options) {
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  UrlPlayer blocked([released](const Report&) { released.wait_for(std::chrono::seconds(5)); });
  UrlPlayer other;
  blocked.load(options.media);
  blocked.reports().await("state 2", Kind::kState, VEXA_MEDIA_PLAYER_STATE_LOADING);
  other.load(options.media);
  other.reports().await("state 4, while a callback of another player ran,", Kind::kState,
                        VEXA_MEDIA_PLAYER_STATE_LOADED, 1, milliseconds(3000));
  release.set_value();
}

const Implementation kImplementations[] = {
    {"callback-single", oneAtATime, Needs::kMedia},
    {"callback-thread", oneThread, Needs::kMedia},
    {"callback-apart", callbacksApart, Needs::kMedia},
    {"callback-outside", notFromCalls, Needs::kMedia},
    {"callback-destroyed", noneAfterDestroy, Needs::kMedia},
    {"destroy-inside", destroyInside, Needs::kMedia},
    {"calls-inside", callsInside, Needs::kMedia},
    {"transport-inside", transportInside, Needs::kMedia},
    {"calls-free", callsDoNotWait, Needs::kMedia},
};

}  // namespace

std::vector<Implementation> urlThreadRules() {
  return {std::begin(kImplementations), std::end(kImplementations)};
}

}  // namespace check
