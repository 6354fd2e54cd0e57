// What the URL engine is lent: it must have copied it when the call returns.
#include "apps/platform_check/drm_client.h"
#include "apps/platform_check/implementations.h"
#include "apps/platform_check/url_player.h"

namespace check {
namespace {

// Gives the platform every occasion to use what it has kept. Media that cannot be played with what
// was set (a proxy that isn't there) is no breach.
void playOn(UrlPlayer* player) {
  Reports& reports = player->reports();
  vexa_media_player_start(player->handle());
  for (const Time begin = now(); secondsSince(begin) < 3;) {
    if (reports.count(Kind::kState, VEXA_MEDIA_PLAYER_STATE_PLAYING) > 0 ||
        reports.count(Kind::kError) > 0) {
      break;
    }
    elapse(milliseconds(10));
  }
  elapse(kQuiet);
}

void initRecord(const Options& options) {
  GuardedBuffer debug("the debug text of the init record", std::string("*:1"));
  GuardedBuffer path("the log path of the init record", std::string("/tmp/output.log"));
  const VexaMediaInitParam param = {debug.as(), 0, 0, 0, path.as(), 4, 2};
  GuardedBuffer record("the init record", &param, sizeof(param));
  expect(vexa_media_init(record.as<VexaMediaInitParam>()) == 0, "vexa_media_init failed");
  record.revoke();
  debug.revoke();
  path.revoke();
  static Reports reports;
  VexaMediaPlayerHandle player = nullptr;
  const VexaMediaPlayerCallbacks callbacks = callbacksTo(&reports);
  expect(vexa_media_player_create(&player) == 0, "no player was created");
  vexa_media_player_register_callback(player, &callbacks);
  vexa_media_player_load(player, options.media.c_str());
  reports.await("state 4", Kind::kState, VEXA_MEDIA_PLAYER_STATE_LOADED);
}

void callbackRecord(const Options& options) {
  initEngine();
  static Reports reports;
  const VexaMediaPlayerCallbacks callbacks = callbacksTo(&reports);
  GuardedBuffer record("the callback record", &callbacks, sizeof(callbacks));
  VexaMediaPlayerHandle player = nullptr;
  expect(vexa_media_player_create(&player) == 0, "no player was created");
  vexa_media_player_register_callback(player, record.as<VexaMediaPlayerCallbacks>());
  record.revoke();
  vexa_media_player_load(player, options.media.c_str());
  reports.await("state 4", Kind::kState, VEXA_MEDIA_PLAYER_STATE_LOADED);
}

void url(const Options& options) {
  UrlPlayer player;
  GuardedBuffer text("the URL", options.media);
  expect(vexa_media_player_load(player.handle(), text.as()) == 0, "load was refused");
  text.revoke();
  playOn(&player);
}

// A setter of one text that is remembered until the load.
template <int (*Set)(VexaMediaPlayerHandle, const char*)>
void textBeforeLoad(const Options& options, const char* what, const char* value) {
  UrlPlayer player;
  GuardedBuffer text(what, std::string(value));
  Set(player.handle(), text.as());
  text.revoke();
  player.load(options.media);
  playOn(&player);
}

void userAgent(const Options& options) {
  textBeforeLoad<vexa_media_player_set_user_agent>(options, "the user agent", "check/1.0");
}

void proxy(const Options& options) {
  textBeforeLoad<vexa_media_player_set_proxy>(options, "the proxy", "http://127.0.0.1:9");
}

void font(const Options& options) {
  textBeforeLoad<vexa_media_player_set_font_path>(options, "the font path", "/none/font.ttf");
}

void deviceConfig(const Options& options) {
  UrlPlayer player;
  GuardedBuffer audio("the audio language", std::string("deu"));
  GuardedBuffer subtitle("the subtitle language", std::string("fra"));
  vexa_media_player_set_device_config(player.handle(), audio.as(), 1, subtitle.as());
  audio.revoke();
  subtitle.revoke();
  player.load(options.media);
  playOn(&player);
}

void subtitleTexts(const Options& options) {
  UrlPlayer player;
  player.loadWhole(options.media);
  GuardedBuffer address("the subtitle URL", std::string("file:///none/subtitles.vtt"));
  GuardedBuffer kind("the subtitle kind", std::string("subtitles"));
  GuardedBuffer label("the subtitle label", std::string("French"));
  GuardedBuffer language("the subtitle language", std::string("fra"));
  GuardedBuffer again("the subtitle URL to select", std::string("file:///none/subtitles.vtt"));
  vexa_media_player_add_subtitle_by_url(player.handle(), address.as(), kind.as(), label.as(),
                                        language.as());
  for (GuardedBuffer* text : {&address, &kind, &label, &language}) {
    text->revoke();
  }
  vexa_media_player_select_subtitle_by_url(player.handle(), again.as());
  again.revoke();
  playOn(&player);
}

void videoRect(const Options& options) {
  UrlPlayer player;
  const VexaRect value = {10, 20, 640, 360};
  GuardedBuffer early("the rectangle before load", &value, sizeof(value));
  GuardedBuffer late("the rectangle after load", &value, sizeof(value));
  vexa_media_player_set_video_rect(player.handle(), early.as<VexaRect>(), 1);
  early.revoke();
  player.loadWhole(options.media);
  vexa_media_player_set_video_rect(player.handle(), late.as<VexaRect>(), 1);
  late.revoke();
  playOn(&player);
}

void drmInitiator(const Options& options) {
  UrlPlayer player;
  GuardedBuffer address("the licence server URL", std::string("http://127.0.0.1:9/rights"));
  GuardedBuffer custom("the custom data", std::string("custom"));
  vexa_media_player_set_external_drm_initiator(player.handle(), address.as(), custom.as());
  address.revoke();
  custom.revoke();
  player.load(options.media);
  playOn(&player);
}

void drmSession(const Options& options) {
  UrlPlayer player;
  DrmClient drm(options);
  const DrmClient::Session session = drm.createSession();
  GuardedBuffer id("the session id", session.id, static_cast<std::size_t>(session.size));
  vexa_media_player_set_drm_system(player.handle(), reinterpret_cast<uintptr_t>(drm.system()),
                                   id.as(), session.size);
  id.revoke();
  player.load(options.media);
  playOn(&player);
}

const Implementation kImplementations[] = {
    {"copy-init", initRecord, Needs::kMedia},
    {"copy-callbacks", callbackRecord, Needs::kMedia},
    {"copy-url", url, Needs::kMedia},
    {"copy-user-agent", userAgent, Needs::kMedia},
    {"copy-proxy", proxy, Needs::kMedia},
    {"copy-font", font, Needs::kMedia},
    {"copy-device-config", deviceConfig, Needs::kMedia},
    {"copy-subtitle", subtitleTexts, Needs::kMedia},
    {"copy-rect", videoRect, Needs::kMedia},
    {"copy-initiator", drmInitiator, Needs::kMedia},
    {"copy-session", drmSession, Needs::kMedia},
};

}  // namespace

std::vector<Implementation> urlCopyRules() {
  return {std::begin(kImplementations), std::end(kImplementations)};
}

}  // namespace check
