// What the URL engine reports of a playback, when, and in which units.
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "apps/platform_check/implementations.h"
#include "apps/platform_check/url_player.h"

namespace check {
namespace {

constexpr auto kLoaded = VEXA_MEDIA_PLAYER_STATE_LOADED;
constexpr auto kPlaying = VEXA_MEDIA_PLAYER_STATE_PLAYING;
constexpr auto kFinished = VEXA_MEDIA_PLAYER_STATE_FINISHED;

// How far the position goes in a second. Measured over `time`.
double speed(UrlPlayer* player, milliseconds time) {
  // The first position after a start may still be the one before it.
  const double stood = player->position();
  for (const Time begin = now(); player->position() == stood && secondsSince(begin) < 2;) {
    elapse(milliseconds(5));
  }
  const double from = player->position();
  const Time then = now();
  elapse(time);
  return (player->position() - from) / secondsSince(then);
}

void loadOrder(const Options& options) {
  UrlPlayer player;
  player.load(options.media);
  const std::size_t loaded = player.awaitLoaded();
  player.reports().expectNone("state 4", Kind::kState, kLoaded, 1);
  bool loading = false, duration = false, size = false, tracks = false;
  const std::vector<Report> reports = player.reports().all();
  for (std::size_t i = 0; i < loaded; ++i) {
    const Report& report = reports[i];
    if (report.kind == Kind::kState) {
      expect(report.value == VEXA_MEDIA_PLAYER_STATE_LOADING || loading,
             "state %d came before state 2", report.value);
      loading = true;
    }
    duration = duration || (report.kind == Kind::kDuration && report.number > 0);
    size = size || (report.kind == Kind::kSize && report.value > 0 && report.number > 0);
    tracks = tracks || report.kind == Kind::kTracks;
  }
  expect(loading, "no state 2 before state 4");
  expect(duration, "no duration before state 4");
  expect(size, "no picture size before state 4");
  expect(tracks, "no track_info_changed before state 4");
}

void loadReturns(const Options& options) {
  UrlPlayer player;
  const Time then = now();
  player.load(options.media);
  expect(secondsSince(then) < 0.5, "load took %g s", secondsSince(then));
}

void loadDoesNotPlay(const Options& options) {
  UrlPlayer player;
  player.loadWhole(options.media);
  player.reports().expectNone("state 5 without a start", Kind::kState, kPlaying, 0,
                              milliseconds(600));
  expect(player.position() < 0.2, "the position is %g s without a start", player.position());
}

void durationReported(const Options& options) {
  UrlPlayer player;
  player.loadWhole(options.media);
  double reported = 0;
  for (const Report& report : player.reports().all()) {
    reported = report.kind == Kind::kDuration ? report.number : reported;
  }
  expect(std::abs(reported - player.duration()) < 0.1, "reported %g, get_duration says %g",
         reported, player.duration());
}

void startRemembered(const Options& options) {
  UrlPlayer player;
  player.load(options.media);
  expect(vexa_media_player_start(player.handle()) == 0, "start while loading was refused");
  const std::size_t loaded = player.awaitLoaded();
  const std::size_t playing = player.reports().await("state 5", Kind::kState, kPlaying);
  expect(playing > loaded, "state 5 came before state 4");
}

void pauseHolds(const Options& options) {
  UrlPlayer player;
  player.play(options.media);
  player.pause();
  const double held = player.position();
  player.reports().expectNone("state 5 while paused", Kind::kState, kPlaying,
                              player.reports().count(Kind::kState, kPlaying));
  expect(std::abs(player.position() - held) < 0.1, "paused, and from %g to %g s", held,
         player.position());
  player.start();
}

void stopRewinds(const Options& options) {
  UrlPlayer player;
  player.play(options.media);
  player.seek(2);
  expect(vexa_media_player_stop(player.handle()) == 0, "stop was refused");
  player.reports().await("state 1", Kind::kState, VEXA_MEDIA_PLAYER_STATE_STOPPED);
  player.load(options.media);
  player.reports().await("state 4 of the second load", Kind::kState, kLoaded, 2);
  expect(player.position() < 0.5, "the second load begins at %g s", player.position());
}

void positionAdvances(const Options& options) {
  UrlPlayer player;
  player.play(options.media);
  const double measured = speed(&player, milliseconds(1200));
  expect(measured > 0.85 && measured < 1.15, "the position goes %g in a second", measured);
}

void seekUnit(const Options& options) {
  UrlPlayer player;
  player.loadWhole(options.media);
  player.seek(2.5);
  expect(std::abs(player.position() - 2.5) < 0.2, "sought to 2500 ms, and the position is %g s",
         player.position());
}

void seekDoneOnce(const Options& options) {
  UrlPlayer player;
  player.loadWhole(options.media);
  constexpr std::size_t kSeeks = 3;
  for (std::size_t i = 1; i <= kSeeks; ++i) {
    const double target = static_cast<double>(kSeeks - i) * 1000;  // the last one: 0
    rusage before = {}, after = {};
    getrusage(RUSAGE_THREAD, &before);
    expect(vexa_media_player_seek(player.handle(), target) == 0, "a seek to %g ms was refused",
           target);
    // A callback on its way and the return of the call may pass each other by a hair, or by the
    // time that the machine gives to somebody else.
    const Time returned = now() - milliseconds(5);
    getrusage(RUSAGE_THREAD, &after);
    const bool preempted = after.ru_nivcsw != before.ru_nivcsw;
    const std::size_t done = player.reports().await("seek_done", Kind::kSeekDone, kAnyValue, i);
    expect(preempted || player.reports().all()[done].time >= returned,
           "seek_done came before seek returned");
  }
  player.reports().expectNone("seek_done", Kind::kSeekDone, kAnyValue, kSeeks);
}

// A viewer who holds the key down.
void seekSeries(const Options& options) {
  UrlPlayer player;
  player.loadWhole(options.media);
  const double targets[] = {1, 2, 3, 1.5};
  for (const double target : targets) {
    expect(vexa_media_player_seek(player.handle(), target * 1000) == 0,
           "a seek while another one goes on was refused");
  }
  player.reports().await("seek_done of each of four seeks", Kind::kSeekDone, kAnyValue,
                         std::size(targets));
  player.reports().expectNone("seek_done", Kind::kSeekDone, kAnyValue, std::size(targets));
  expect(std::abs(player.position() - 1.5) < 0.2,
         "the last of four seeks went to 1.5 s, and the position is %g s", player.position());
}

void seekPosition(const Options& options) {
  UrlPlayer player;
  player.play(options.media);
  for (const double target : {3.0, 1.0}) {
    player.seek(target);
    const Time done = now();
    for (double before = target - 0.2; secondsSince(done) < 0.4;) {
      const double position = player.position();
      const double passed = secondsSince(done);
      expect(position > before - 0.05 && position < target + passed + 0.5,
             "%.2f s after the end of a seek to %g s the position is %g s", passed, target,
             position);
      before = std::max(before, position);
      elapse(milliseconds(10));
    }
  }
}

void refusedSeek(const Options&) {
  UrlPlayer player;
  if (vexa_media_player_seek(player.handle(), 1000) == 0) {
    skip("a seek without media is accepted");
  }
  player.reports().expectNone("seek_done of a refused seek", Kind::kSeekDone);
}

void rateReported(const Options& options) {
  UrlPlayer player;
  player.play(options.media);
  if (vexa_media_player_set_play_rate(player.handle(), 2.0) != 0) {
    skip("rate 2 is refused");
  }
  const std::size_t place = player.reports().await("start_rate_changed", Kind::kRate);
  const double rate = player.reports().all()[place].number;
  expect(rate == 2.0, "set 2, reported %g", rate);
  elapse(milliseconds(600));  // what was decoded before still plays at the old rate
  const double measured = speed(&player, milliseconds(700));
  expect(measured > 1.5 && measured < 2.5, "at rate 2 the position goes %g in a second", measured);
  player.seek(1);
  const double later = speed(&player, milliseconds(600));
  expect(later > 1.5 && later < 2.5, "at rate 2, after a seek, the position goes %g in a second",
         later);
}

// A rate belongs to its load.
void rateOfLoad(const Options& options) {
  UrlPlayer player;
  player.load(options.media);
  if (vexa_media_player_set_play_rate(player.handle(), 2.0) != 0) {
    skip("rate 2 is refused while loading");
  }
  const std::size_t place = player.reports().await("start_rate_changed", Kind::kRate);
  const double rate = player.reports().all()[place].number;
  expect(rate == 2.0, "set 2 while loading, reported %g", rate);
  expect(place > player.awaitLoaded(), "start_rate_changed came before state 4");
  player.load(options.media);
  player.reports().await("state 4 of the second load", Kind::kState, kLoaded, 2);
  player.start();
  const double measured = speed(&player, milliseconds(700));
  expect(measured > 0.7 && measured < 1.4,
         "a load after one at rate 2: the position goes %g in a second", measured);
}

// Plays from `before` seconds before the end. Returns the position.
double nearEnd(UrlPlayer* player, double before) {
  const double position = player->duration() - before;
  player->seek(position);
  return position;
}

void endReached(const Options& options) {
  UrlPlayer player;
  player.play(options.media);
  nearEnd(&player, 0.8);
  const Time then = now();
  player.reports().await("state 9", Kind::kState, kFinished);
  expect(secondsSince(then) > 0.4, "state 9 came %g s after a seek to 0.8 s before the end",
         secondsSince(then));
  expect(secondsSince(then) < 3, "state 9 came %g s after a seek to 0.8 s before the end",
         secondsSince(then));
  player.reports().expectNone("state 9", Kind::kState, kFinished, 1);
}

void loopPasses(const Options& options) {
  UrlPlayer player;
  expect(vexa_media_player_set_loop(player.handle(), 2) == 0, "set_loop was refused");
  player.play(options.media);
  const double late = nearEnd(&player, 0.5);
  for (const Time then = now(); player.position() > late - 1;) {
    expect(player.reports().count(Kind::kState, kFinished) == 0,
           "state 9 came after the first of two passes");
    expect(secondsSince(then) < 4, "no second pass began");
    elapse(milliseconds(10));
  }
  nearEnd(&player, 0.5);
  player.reports().await("state 9 after the second pass", Kind::kState, kFinished);
}

void errorOnce(const Options& options) {
  UrlPlayer player;
  const std::string url = missingOf(options);
  const bool refused = vexa_media_player_load(player.handle(), url.c_str()) != 0;
  if (!refused) {
    player.reports().await("error", Kind::kError);
  }
  player.reports().expectNone("error", Kind::kError, kAnyValue, refused ? 0 : 1, milliseconds(600));
  player.reports().expectNone("state 10 beside the error", Kind::kState,
                              VEXA_MEDIA_PLAYER_STATE_ERROR, 0, milliseconds(1));
  player.reports().expectNone("state 4 of a missing file", Kind::kState, kLoaded, 0,
                              milliseconds(1));
}

void playersApart(const Options& options) {
  UrlPlayer busy;
  UrlPlayer idle;
  busy.play(options.media);
  busy.pause();
  elapse(kQuiet);
  expect(idle.reports().all().empty(), "one player's report went to another player");
  busy.start();
  idle.load(options.media);  // what a box with one decoder reports here is its own affair
  idle.reports().await("state 2", Kind::kState, VEXA_MEDIA_PLAYER_STATE_LOADING);
  expect(vexa_media_player_destroy(idle.handle()) == 0, "destroy failed");
  const double measured = speed(&busy, milliseconds(500));
  expect(measured > 0.6, "another player was destroyed, and the position goes %g in a second",
         measured);
}

const Implementation kImplementations[] = {
    {"load-order", loadOrder, Needs::kMedia},
    {"load-returns", loadReturns, Needs::kMedia},
    {"load-still", loadDoesNotPlay, Needs::kMedia},
    {"duration", durationReported, Needs::kMedia},
    {"start-remembered", startRemembered, Needs::kMedia},
    {"pause", pauseHolds, Needs::kMedia},
    {"stop", stopRewinds, Needs::kMedia},
    {"position", positionAdvances, Needs::kMedia},
    {"seek-unit", seekUnit, Needs::kMedia},
    {"seek-done", seekDoneOnce, Needs::kMedia},
    {"seek-series", seekSeries, Needs::kMedia},
    {"seek-position", seekPosition, Needs::kMedia},
    {"seek-refused", refusedSeek},
    {"rate", rateReported, Needs::kMedia},
    {"rate-load", rateOfLoad, Needs::kMedia},
    {"end", endReached, Needs::kMedia},
    {"loop", loopPasses, Needs::kMedia},
    {"error", errorOnce, Needs::kMedia},
    {"players", playersApart, Needs::kMedia},
};

}  // namespace

std::vector<Implementation> urlPlayRules() {
  return {std::begin(kImplementations), std::end(kImplementations)};
}

}  // namespace check
