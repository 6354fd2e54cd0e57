// Calls that must not wait, against a server that says nothing, and the codes of errors.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <utility>

#include "apps/platform_check/implementations.h"
#include "apps/platform_check/server.h"
#include "apps/platform_check/url_player.h"

namespace check {
namespace {

using Handle = VexaMediaPlayerHandle;

// Limits of calls. A machine that is busy may hold a call up once, not each time.
constexpr double kLimit = 0.1;
constexpr double kDestroyLimit = 1;  // threads and files go with the player
constexpr int kAttempts = 4;

double timeOf(const std::function<int()>& call, const char* name) {
  const Time then = now();
  expect(call() == 0, "%s was refused", name);
  return secondsSince(then);
}

// The quickest of several attempts, each on a player that `prepare` has made.
void expectQuick(const char* name, double limit, const std::function<int(UrlPlayer*)>& call,
                 const std::function<void(UrlPlayer*)>& prepare) {
  double quickest = 1e9;
  for (int i = 0; i < kAttempts && quickest > limit; ++i) {
    auto& player = *new UrlPlayer;  // a player that a rule has done with may still report
    prepare(&player);
    quickest = std::min(quickest, timeOf([&] { return call(&player); }, name));
  }
  expect(quickest <= limit, "%s took %.3f s, the quickest of %d calls", name, quickest, kAttempts);
}

void callsQuick(const Options& options) {
  const struct {
    const char* name;
    std::function<int(Handle)> call;
  } rows[] = {
      {"set_volume", [](Handle p) { return vexa_media_player_set_volume(p, 50); }},
      {"set_video_rect",
       [](Handle p) {
         constexpr VexaRect kRect = {0, 0, 640, 360};
         return vexa_media_player_set_video_rect(p, &kRect, 1);
       }},
      {"get_position",
       [](Handle p) {
         double seconds = 0;
         return vexa_media_player_get_position(p, &seconds);
       }},
      {"pause", vexa_media_player_pause},
      {"start", vexa_media_player_start},
      {"seek", [](Handle p) { return vexa_media_player_seek(p, 1000); }},
  };
  UrlPlayer playing;
  playing.play(options.media);
  for (const auto& row : rows) {
    double quickest = 1e9;
    for (int i = 0; i < kAttempts && quickest > kLimit; ++i) {
      quickest = std::min(quickest, timeOf([&] { return row.call(playing.handle()); }, row.name));
    }
    expect(quickest <= kLimit, "%s took %.3f s, the quickest of %d calls", row.name, quickest,
           kAttempts);
  }
  const auto play = [&](UrlPlayer* player) { player->play(options.media); };
  expectQuick(
      "stop", kLimit, [](UrlPlayer* p) { return vexa_media_player_stop(p->handle()); }, play);
  expectQuick(
      "destroy", kDestroyLimit, [](UrlPlayer* p) { return vexa_media_player_destroy(p->handle()); },
      play);
  expectQuick(
      "load", kLimit,
      [&](UrlPlayer* p) { return vexa_media_player_load(p->handle(), options.media.c_str()); },
      [](UrlPlayer*) {});
}

void silentLoad(const Options&) {
  const Server server(Server::Manner::kSilent);
  expectQuick(
      "load from a silent server", kLimit,
      [&](UrlPlayer* p) { return vexa_media_player_load(p->handle(), server.url().c_str()); },
      [](UrlPlayer*) {});
}

// Loads from a silent server, and gives the platform the time to wait for it.
void loadSilent(UrlPlayer* player, const Server& server) {
  player->load(server.url());
  player->reports().await("state 2", Kind::kState, VEXA_MEDIA_PLAYER_STATE_LOADING);
  elapse(kQuiet);
}

void silentStop(const Options&) {
  const Server server(Server::Manner::kSilent);
  expectQuick(
      "stop while a server is silent", kLimit,
      [](UrlPlayer* p) { return vexa_media_player_stop(p->handle()); },
      [&](UrlPlayer* p) { loadSilent(p, server); });
  UrlPlayer player;
  loadSilent(&player, server);
  vexa_media_player_stop(player.handle());
  player.expectTransport("2 1");
}

void silentDestroy(const Options&) {
  const Server server(Server::Manner::kSilent);
  expectQuick(
      "destroy while a server is silent", kDestroyLimit,
      [](UrlPlayer* p) { return vexa_media_player_destroy(p->handle()); },
      [&](UrlPlayer* p) { loadSilent(p, server); });
}

void silentCalls(const Options&) {
  const Server server(Server::Manner::kSilent);
  UrlPlayer player;
  loadSilent(&player, server);
  const Time then = now();
  double seconds = 0;
  vexa_media_player_start(player.handle());
  vexa_media_player_seek(player.handle(), 1000);
  vexa_media_player_set_volume(player.handle(), 50);
  vexa_media_player_get_duration(player.handle(), &seconds);
  vexa_media_player_pause(player.handle());
  expect(secondsSince(then) < 5 * kLimit,
         "start, seek, set_volume, get_duration and pause took %g s", secondsSince(then));
}

// Loads what cannot be played and expects one error with this code.
void expectError(const std::string& url, VexaMediaError_e code) {
  UrlPlayer player;
  if (vexa_media_player_load(player.handle(), url.c_str()) != 0) {
    fail("load was refused, and no error names the reason");
  }
  const std::size_t place =
      player.reports().await("error", Kind::kError, kAnyValue, 1, milliseconds(16000));
  const int came = player.reports().all()[place].value;
  expect(came == code, "expected error %d, and %d came", code, came);
}

void errorFile(const Options& options) {
  expectError(missingOf(options), VEXA_MEDIA_ERROR_NOT_FOUND);
}
void errorNotFound(const Options&) {
  const Server server(Server::Manner::kMissing);
  expectError(server.url(), VEXA_MEDIA_ERROR_NOT_FOUND);
}
void errorForbidden(const Options&) {
  const Server server(Server::Manner::kForbidden);
  expectError(server.url(), VEXA_MEDIA_ERROR_NOT_PERMITTED);
}
void errorRefused(const Options&) {
  const Server server(Server::Manner::kRefuses);
  expectError(server.url(), VEXA_MEDIA_ERROR_CONNECTION);
}
void errorFormat(const Options&) {
  const Server server(Server::Manner::kNoMedia);
  expectError(server.url(), VEXA_MEDIA_ERROR_FORMAT);
}

// Of the second load, too: it stays until it is set again.
void userAgentSent(const Options&) {
  const Server server(Server::Manner::kNoMedia);
  UrlPlayer player;
  expect(vexa_media_player_set_user_agent(player.handle(), "check/1.5 (tv)") == 0,
         "set_user_agent was refused");
  for (std::size_t loads = 1; loads <= 2; ++loads) {
    const std::size_t before = server.requests().size();
    player.load(server.url());
    for (const std::string& request : server.awaitRequest(before)) {
      expect(request.find("\r\nuser-agent: check/1.5 (tv)\r\n") != std::string::npos,
             "load %zu: the user agent is not in the request", loads);
    }
    player.reports().await("error", Kind::kError, kAnyValue, loads);
  }
}

void longUrl(const Options&) {
  constexpr std::size_t kLength = 2000;
  const Server server(Server::Manner::kNoMedia);
  const std::string url = server.url() + "?" + std::string(kLength, 'a') + "&end=1";
  UrlPlayer player;
  player.load(url);
  const std::string request = server.awaitRequest(0)[0];
  expect(request.find("aaa&end=1 ") != std::string::npos,
         "a URL of %zu characters has not arrived whole", url.size());
}

void proxyUsed(const Options&) {
  const Server server(Server::Manner::kNoMedia);
  const std::string origin = server.url().substr(0, server.url().rfind('/'));
  UrlPlayer player;
  expect(vexa_media_player_set_proxy(player.handle(), origin.c_str()) == 0,
         "set_proxy was refused");
  player.load("http://check.invalid/clip.mp4");
  const std::string request = server.awaitRequest(0)[0];
  expect(request.find(" http://check.invalid/clip.mp4 ") != std::string::npos,
         "the proxy got a request without the address of the media");
}

void httpPlays(const Options& options) {
  const Server server(Server::Manner::kMedia, mediaBytes(options));
  UrlPlayer player;
  player.play(server.url());
  const double late = player.duration() - 0.8;
  player.seek(late);
  expect(std::abs(player.position() - late) < 0.3,
         "sought to 0.8 s before the end, and the position is %g s of %g s", player.position(),
         player.duration());
  player.reports().await("state 9", Kind::kState, VEXA_MEDIA_PLAYER_STATE_FINISHED);
}

const Implementation kImplementations[] = {
    {"calls-quick", callsQuick, Needs::kMedia},
    {"silent-load", silentLoad},
    {"silent-stop", silentStop},
    {"silent-destroy", silentDestroy},
    {"silent-calls", silentCalls},
    {"error-file", errorFile, Needs::kMedia},
    {"error-not-found", errorNotFound},
    {"error-forbidden", errorForbidden},
    {"error-refused", errorRefused},
    {"error-format", errorFormat},
    {"http-plays", httpPlays, Needs::kMedia},
    {"user-agent-sent", userAgentSent},
    {"proxy-used", proxyUsed},
    {"long-url", longUrl},
};

}  // namespace

std::vector<Implementation> urlServerRules() {
  return {std::begin(kImplementations), std::end(kImplementations)};
}

}  // namespace check
