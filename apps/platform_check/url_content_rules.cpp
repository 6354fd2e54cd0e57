// Media that are not what they should be, and a line that is too slow for them.
#include "apps/platform_check/implementations.h"
#include "apps/platform_check/server.h"
#include "apps/platform_check/url_player.h"

namespace check {
namespace {

using Manner = Server::Manner;

// How long a server that breaks off may be waited for. Unit: seconds.
constexpr double kPatience = 14;

// Where media end or are damaged, as a part of their duration: playback goes over it, from a seek
// to a place before it.
constexpr double kBefore = 0.45;
constexpr double kAfter = 0.55;

bool isLoaded(const Reports& reports) {
  return reports.count(Kind::kState, VEXA_MEDIA_PLAYER_STATE_LOADED) > 0;
}

// The position, 0 where it is not known.
double positionOf(const UrlPlayer& player) {
  double seconds = 0;
  vexa_media_player_get_position(player.handle(), &seconds);
  return seconds;
}

// Plays what `url` names, over its middle. Returns whether it plays; otherwise an error has come.
bool playOver(UrlPlayer* player, const std::string& url) {
  player->load(url);
  vexa_media_player_start(player->handle());
  const Reports& reports = player->reports();
  double duration = 0;
  for (const Time begin = now(); secondsSince(begin) < kPatience; elapse(milliseconds(10))) {
    if (reports.count(Kind::kError) > 0) {
      return false;
    }
    if (reports.count(Kind::kState, VEXA_MEDIA_PLAYER_STATE_FINISHED) > 0 ||
        (duration > 0 && positionOf(*player) > kAfter * duration)) {
      return true;
    }
    if (duration == 0 && isLoaded(reports)) {
      vexa_media_player_get_duration(player->handle(), &duration);
      vexa_media_player_seek(player->handle(), kBefore * duration * 1000);
    }
  }
  fail("neither an error nor playback within %g s", kPatience);
}

// Whatever has come of a load: calls work, and other media play.
void expectUsable(UrlPlayer* player, const std::string& good_url) {
  Reports& reports = player->reports();
  elapse(kQuiet);
  const std::size_t errors = reports.count(Kind::kError);
  expect(errors <= 1, "%zu errors came of one load", errors);
  expect(vexa_media_player_set_volume(player->handle(), 50) == 0, "set_volume was refused");
  expect(vexa_media_player_stop(player->handle()) == 0, "stop was refused");
  reports.await("state 1", Kind::kState, VEXA_MEDIA_PLAYER_STATE_STOPPED);
  const std::size_t loads = reports.count(Kind::kState, VEXA_MEDIA_PLAYER_STATE_LOADED);
  player->load(good_url);
  reports.await("state 4 of good media", Kind::kState, VEXA_MEDIA_PLAYER_STATE_LOADED, loads + 1);
  player->start();
  for (const Time begin = now(); positionOf(*player) < 0.2;) {
    expect(secondsSince(begin) < 5, "good media are started, and the position stands at %g s",
           positionOf(*player));
    elapse(milliseconds(10));
  }
  expect(reports.count(Kind::kError) == errors, "an error came of good media");
}

// Plays media of a server of this manner over their middle, and good ones afterwards. Returns the
// error of the former; VEXA_MEDIA_ERROR_NONE: they play.
int errorOf(const Options& options, Manner manner) {
  const std::string media = mediaBytes(options);
  const Server bad(manner, media);
  const Server good(Manner::kMedia, media);
  UrlPlayer player;
  int error = VEXA_MEDIA_ERROR_NONE;
  if (!playOver(&player, bad.url())) {
    error = player.reports().all()[player.reports().await("error", Kind::kError)].value;
  }
  expectUsable(&player, good.url());
  return error;
}

void damaged(const Options& options) { errorOf(options, Manner::kDamaged); }
void truncated(const Options& options) { errorOf(options, Manner::kTruncated); }
void cutOff(const Options& options) { errorOf(options, Manner::kCut); }

void empty(const Options& options) {
  expect(errorOf(options, Manner::kEmpty) != VEXA_MEDIA_ERROR_NONE, "an empty file plays");
}

void page(const Options& options) {
  const int error = errorOf(options, Manner::kPage);
  expect(error == VEXA_MEDIA_ERROR_FORMAT, "expected error %d, and %d came",
         VEXA_MEDIA_ERROR_FORMAT, error);
}

void mistyped(const Options& options) {
  const Server server(Manner::kMistyped, mediaBytes(options));
  UrlPlayer player;
  player.play(server.url());
  elapse(kQuiet);
  expect(player.reports().count(Kind::kError) == 0, "the type that a server names is an error");
}

bool isBuffering(const Reports& reports) {
  const std::vector<Report> all = reports.all();
  for (auto report = all.rbegin(); report != all.rend(); ++report) {
    if (report->kind == Kind::kState) {
      return report->value == VEXA_MEDIA_PLAYER_STATE_BUFFERING;
    }
  }
  return false;
}

// Waits until playback waits for data, and has done so for a while.
void awaitBuffering(UrlPlayer* player) {
  Time since = now();
  for (const Time begin = now(); now() - since < milliseconds(200); elapse(milliseconds(5))) {
    expect(secondsSince(begin) < 6, "no more media come, and state 3 is not reported: %g s",
           positionOf(*player));
    since = isBuffering(player->reports()) ? since : now();
  }
}

// Of the file that a URL names, with its dot; empty: it has none.
std::string extensionOf(const std::string& url) {
  const std::size_t dot = url.rfind('.');
  return dot == std::string::npos || url.find('/', dot) != std::string::npos ? "" : url.substr(dot);
}

// Half of what the media need, then nothing, then everything.
void slowLine(const Options& options) {
  const std::string media = mediaBytes(options);
  Server server(Manner::kPaced, media, extensionOf(options.media));
  UrlPlayer player;
  player.loadWhole(server.url());
  server.setRate(static_cast<double>(media.size()) / player.duration() / 2);
  expect(vexa_media_player_start(player.handle()) == 0, "start was refused");
  elapse(milliseconds(2000));
  server.setRate(0);
  awaitBuffering(&player);
  const double held = player.position();
  elapse(milliseconds(500));
  expect(isBuffering(player.reports()), "nothing more has come, and state 3 has ended");
  expect(player.position() - held < 0.1, "state 3, and the position runs from %g to %g s", held,
         player.position());
  const std::size_t before = player.reports().count(Kind::kState, VEXA_MEDIA_PLAYER_STATE_PLAYING);
  server.setRate(-1);
  player.reports().await("state 5 after state 3", Kind::kState, VEXA_MEDIA_PLAYER_STATE_PLAYING,
                         before + 1);
  for (const Time begin = now(); player.position() < held + 0.3;) {
    expect(secondsSince(begin) < 5, "the line is quick again, and the position stands at %g s",
           player.position());
    elapse(milliseconds(10));
  }
}

const Implementation kImplementations[] = {
    {"content-damaged", damaged, Needs::kMedia}, {"content-truncated", truncated, Needs::kMedia},
    {"content-cut", cutOff, Needs::kMedia},      {"content-empty", empty, Needs::kMedia},
    {"content-page", page, Needs::kMedia},       {"content-type", mistyped, Needs::kMedia},
    {"slow-line", slowLine, Needs::kMedia},
};

}  // namespace

std::vector<Implementation> urlContentRules() {
  return {std::begin(kImplementations), std::end(kImplementations)};
}

}  // namespace check
