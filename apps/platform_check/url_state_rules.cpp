// The state table of the URL engine, a row a rule: calls out of the common order, and what is
// reported after them.
#include <cmath>
#include <limits>

#include "apps/platform_check/implementations.h"
#include "apps/platform_check/screen.h"
#include "apps/platform_check/url_player.h"

namespace check {
namespace {

using Handle = VexaMediaPlayerHandle;

// What is called, and the reports that follow it (see UrlPlayer::expectTransport).
struct Row {
  const char* name;
  void (*act)(UrlPlayer*, const std::string& url);
  const char* reports;
};

void accept(int result, const char* call) { expect(result == 0, "%s was refused", call); }
void refuse(int result, const char* call) { expect(result != 0, "%s was taken", call); }

const Row kRows[] = {
    {"transport-idle",
     [](UrlPlayer* player, const std::string&) {
       refuse(vexa_media_player_start(player->handle()), "start before a load");
       refuse(vexa_media_player_pause(player->handle()), "pause before a load");
       refuse(vexa_media_player_seek(player->handle(), 1000), "seek before a load");
     },
     ""},
    {"stop-idle",
     [](UrlPlayer* player, const std::string&) {
       accept(vexa_media_player_stop(player->handle()), "stop before a load");
     },
     "1"},
    {"stop-twice",
     [](UrlPlayer* player, const std::string& url) {
       player->play(url);
       accept(vexa_media_player_stop(player->handle()), "stop");
       accept(vexa_media_player_stop(player->handle()), "a second stop");
     },
     "2 4 5 1"},
    {"start-twice",
     [](UrlPlayer* player, const std::string& url) {
       player->play(url);
       accept(vexa_media_player_start(player->handle()), "a second start");
       elapse(milliseconds(100));
       player->pause();
       accept(vexa_media_player_pause(player->handle()), "a second pause");
     },
     "2 4 5 6"},
    {"start-stopped",
     [](UrlPlayer* player, const std::string& url) {
       player->play(url);
       accept(vexa_media_player_stop(player->handle()), "stop");
       accept(vexa_media_player_start(player->handle()), "start after stop");
     },
     "2 4 5 1 2 4 5"},
    {"load-again",
     [](UrlPlayer* player, const std::string& url) {
       player->play(url);
       player->load(url);
     },
     "2 4 5 2 4"},
    {"seek-loading",
     [](UrlPlayer* player, const std::string& url) {
       player->load(url);
       accept(vexa_media_player_seek(player->handle(), 2000), "seek while loading");
     },
     "2 4 7 done 6"},
    {"seek-states",
     [](UrlPlayer* player, const std::string& url) {
       player->play(url);
       player->seek(2);
       player->reports().await("state 5 after a seek", Kind::kState,
                               VEXA_MEDIA_PLAYER_STATE_PLAYING, 2);
       player->pause();
       player->seek(1);
     },
     "2 4 5 7 done 5 6 7 done 6"},
    {"seek-finished",
     [](UrlPlayer* player, const std::string& url) {
       player->playToEnd(url);
       player->seek(1);
     },
     "2 4 5 7 done 5 9 7 done 6"},
    {"start-finished",
     [](UrlPlayer* player, const std::string& url) {
       player->playToEnd(url);
       accept(vexa_media_player_start(player->handle()), "start after the end");
       player->reports().await("state 5 of the second playback", Kind::kState,
                               VEXA_MEDIA_PLAYER_STATE_PLAYING, 3);
       expect(player->position() < 1, "the second playback begins at %g s", player->position());
     },
     "2 4 5 7 done 5 9 5"},
    {"pause-finished",
     [](UrlPlayer* player, const std::string& url) {
       player->playToEnd(url);
       accept(vexa_media_player_pause(player->handle()), "pause after the end");
     },
     "2 4 5 7 done 5 9 6"},
};

void runRow(const Row& row, const Options& options) {
  UrlPlayer player;
  row.act(&player, options.media);
  player.expectTransport(row.reports);
}

// The load may be over before the calls are: then another player tries.
void pauseLoading(const Options& options) {
  constexpr int kAttempts = 8;
  for (int i = 0; i < kAttempts; ++i) {
    auto& player = *new UrlPlayer;  // may still report after the rule has done with it
    player.load(options.media);
    accept(vexa_media_player_start(player.handle()), "start while loading");
    accept(vexa_media_player_pause(player.handle()), "pause while loading");
    if (player.reports().count(Kind::kState, VEXA_MEDIA_PLAYER_STATE_LOADED) == 0) {
      return player.expectTransport("2 4 6");
    }
  }
  skip("every load is over before start and pause have returned");
}

// The load may be over before the call: then its reports have come.
void stopLoading(const Options& options) {
  UrlPlayer player;
  player.load(options.media);
  accept(vexa_media_player_stop(player.handle()), "stop while loading");
  const std::size_t stopped =
      player.reports().await("state 1", Kind::kState, VEXA_MEDIA_PLAYER_STATE_STOPPED);
  elapse(milliseconds(800));
  const std::size_t count = player.reports().all().size();
  expect(count == stopped + 1, "%zu reports of the load came after state 1", count - stopped - 1);
}

// The first load may get as far as state 2; when it is over already, another player tries.
void loadTwice(const Options& options) {
  constexpr int kAttempts = 8;
  for (int i = 0; i < kAttempts; ++i) {
    auto& player = *new UrlPlayer;  // may still report after the rule has done with it
    player.load(options.media);
    player.load(options.media);
    if (player.reports().count(Kind::kState, VEXA_MEDIA_PLAYER_STATE_LOADED) > 0) {
      continue;
    }
    const std::size_t loaded = player.awaitLoaded();
    elapse(milliseconds(600));
    const std::vector<Report> reports = player.reports().all();
    for (std::size_t at = 0; at < reports.size(); ++at) {
      expect(reports[at].kind != Kind::kState || at <= loaded,
             "state %d came after state 4 of the second load", reports[at].value);
      expect(
          reports[at].value != VEXA_MEDIA_PLAYER_STATE_STOPPED || reports[at].kind != Kind::kState,
          "state 1 came between two loads");
    }
    return;
  }
  skip("every load is over before the next one");
}

void stopEnds(const Options& options) {
  UrlPlayer player;
  player.play(options.media);
  accept(vexa_media_player_seek(player.handle(), 2000), "seek");
  accept(vexa_media_player_stop(player.handle()), "stop");
  const std::size_t stopped =
      player.reports().await("state 1", Kind::kState, VEXA_MEDIA_PLAYER_STATE_STOPPED);
  double seconds = 0;
  expect(vexa_media_player_get_position(player.handle(), &seconds) != 0,
         "stopped, and get_position writes %g s", seconds);
  expect(vexa_media_player_get_duration(player.handle(), &seconds) != 0,
         "stopped, and get_duration writes %g s", seconds);
  if (hasScreen()) {
    expectBlack("stopped");
  }
  elapse(milliseconds(600));
  expect(player.reports().all().size() == stopped + 1, "stopped, and reports go on");
}

void positionFinished(const Options& options) {
  UrlPlayer player;
  player.playToEnd(options.media);
  expect(std::abs(player.position() - player.duration()) < 0.3,
         "finished, and the position is %g s of %g s", player.position(), player.duration());
  accept(vexa_media_player_set_play_rate(player.handle(), 1), "rate 1 after the end");
  player.reports().await("start_rate_changed after the end", Kind::kRate);
  const std::size_t before = player.reports().count(Kind::kTracks, VEXA_MEDIA_PLAYER_TRACK_AUDIO);
  if (before > 0) {
    accept(vexa_media_player_select_track(player.handle(), VEXA_MEDIA_PLAYER_TRACK_AUDIO, 0),
           "select_track after the end");
    player.reports().await("track_info_changed after the end", Kind::kTracks,
                           VEXA_MEDIA_PLAYER_TRACK_AUDIO, before + 1);
  }
  player.load(options.media);
  player.expectTransport("2 4 5 7 done 5 9 2 4");
}

void seekBeyond(const Options& options) {
  UrlPlayer player;
  player.loadWhole(options.media);
  player.seek(player.duration() + 100);
  expect(std::abs(player.position() - player.duration()) < 0.3,
         "sought beyond the end, and the position is %g s of %g s", player.position(),
         player.duration());
  player.start();
  player.reports().await("state 9 of playback from the end", Kind::kState,
                         VEXA_MEDIA_PLAYER_STATE_FINISHED);
}

void seekOdd(const Options& options) {
  UrlPlayer player;
  player.loadWhole(options.media);
  for (const double odd : {-1000.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()}) {
    expect(vexa_media_player_seek(player.handle(), odd) != 0, "a seek to %g ms was taken", odd);
  }
  player.reports().expectNone("seek_done of a refused seek", Kind::kSeekDone);
}

void rateRefused(const Options& options) {
  UrlPlayer player;
  refuse(vexa_media_player_set_play_rate(player.handle(), 1.0), "a rate before a load");
  player.loadWhole(options.media);
  for (const double odd : {0.0, std::numeric_limits<double>::quiet_NaN()}) {
    expect(vexa_media_player_set_play_rate(player.handle(), odd) != 0, "rate %g was taken", odd);
  }
  player.reports().expectNone("start_rate_changed of a refused rate", Kind::kRate);
}

void errorAfter(const Options& options) {
  UrlPlayer player;
  if (vexa_media_player_load(player.handle(), missingOf(options).c_str()) != 0) {
    skip("a load of nothing is refused at once");
  }
  player.reports().await("error", Kind::kError);
  refuse(vexa_media_player_start(player.handle()), "start after an error");
  refuse(vexa_media_player_pause(player.handle()), "pause after an error");
  refuse(vexa_media_player_seek(player.handle(), 0), "seek after an error");
  refuse(vexa_media_player_set_play_rate(player.handle(), 2), "a rate after an error");
  refuse(vexa_media_player_select_track(player.handle(), kTrackTypes[0], 0),
         "select_track after an error");
  double seconds = 0;
  expect(vexa_media_player_get_position(player.handle(), &seconds) != 0,
         "failed, and get_position writes %g s", seconds);
  accept(vexa_media_player_stop(player.handle()), "stop after an error");
  player.expectTransport("2 error 1");
  player.loadWhole(options.media);
}

}  // namespace

std::vector<Implementation> urlStateRules() {
  std::vector<Implementation> rules = {
      {"pause-loading", pauseLoading, Needs::kMedia},
      {"stop-loading", stopLoading, Needs::kMedia},
      {"load-twice", loadTwice, Needs::kMedia},
      {"stop-ends", stopEnds, Needs::kMedia},
      {"position-finished", positionFinished, Needs::kMedia},
      {"seek-beyond", seekBeyond, Needs::kMedia},
      {"seek-odd", seekOdd, Needs::kMedia},
      {"rate-refused", rateRefused, Needs::kMedia},
      {"error-after", errorAfter, Needs::kMedia},
  };
  for (const Row& row : kRows) {
    rules.push_back(
        {row.name, [&row](const Options& options) { runRow(row, options); }, Needs::kMedia});
  }
  return rules;
}

}  // namespace check
