// What the URL engine is lent: it must have copied it when the call returns.
#include "apps/platform_check/drm_client.h"
#include "apps/platform_check/rules.h"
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
    pass(milliseconds(10));
  }
  pass(kQuiet);
}

void initRecord(const Options& options) {
  Lent debug("the debug text of the init record", std::string("*:1"));
  Lent path("the log path of the init record", std::string("/tmp/output.log"));
  const VexaMediaInitParam param = {debug.as(), 0, 0, 0, path.as(), 4, 2};
  Lent record("the init record", &param, sizeof(param));
  expect(vexa_media_init(record.as<VexaMediaInitParam>()) == 0, "vexa_media_init failed");
  record.takeBack();
  debug.takeBack();
  path.takeBack();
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
  Lent record("the callback record", &callbacks, sizeof(callbacks));
  VexaMediaPlayerHandle player = nullptr;
  expect(vexa_media_player_create(&player) == 0, "no player was created");
  vexa_media_player_register_callback(player, record.as<VexaMediaPlayerCallbacks>());
  record.takeBack();
  vexa_media_player_load(player, options.media.c_str());
  reports.await("state 4", Kind::kState, VEXA_MEDIA_PLAYER_STATE_LOADED);
}

void url(const Options& options) {
  UrlPlayer player;
  Lent text("the URL", options.media);
  expect(vexa_media_player_load(player.handle(), text.as()) == 0, "load was refused");
  text.takeBack();
  playOn(&player);
}

// A setter of one text that is remembered until the load.
template <int (*Set)(VexaMediaPlayerHandle, const char*)>
void textBeforeLoad(const Options& options, const char* what, const char* value) {
  UrlPlayer player;
  Lent text(what, std::string(value));
  Set(player.handle(), text.as());
  text.takeBack();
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
  Lent audio("the audio language", std::string("deu"));
  Lent subtitle("the subtitle language", std::string("fra"));
  vexa_media_player_set_device_config(player.handle(), audio.as(), 1, subtitle.as());
  audio.takeBack();
  subtitle.takeBack();
  player.load(options.media);
  playOn(&player);
}

void subtitleTexts(const Options& options) {
  UrlPlayer player;
  player.loadWhole(options.media);
  Lent address("the subtitle URL", std::string("file:///none/subtitles.vtt"));
  Lent kind("the subtitle kind", std::string("subtitles"));
  Lent label("the subtitle label", std::string("French"));
  Lent language("the subtitle language", std::string("fra"));
  Lent again("the subtitle URL to select", std::string("file:///none/subtitles.vtt"));
  vexa_media_player_add_subtitle_by_url(player.handle(), address.as(), kind.as(), label.as(),
                                        language.as());
  for (Lent* text : {&address, &kind, &label, &language}) {
    text->takeBack();
  }
  vexa_media_player_select_subtitle_by_url(player.handle(), again.as());
  again.takeBack();
  playOn(&player);
}

void videoRect(const Options& options) {
  UrlPlayer player;
  const VexaRect value = {10, 20, 640, 360};
  Lent early("the rectangle before load", &value, sizeof(value));
  Lent late("the rectangle after load", &value, sizeof(value));
  vexa_media_player_set_video_rect(player.handle(), early.as<VexaRect>(), 1);
  early.takeBack();
  player.loadWhole(options.media);
  vexa_media_player_set_video_rect(player.handle(), late.as<VexaRect>(), 1);
  late.takeBack();
  playOn(&player);
}

void drmInitiator(const Options& options) {
  UrlPlayer player;
  Lent address("the licence server URL", std::string("http://127.0.0.1:9/rights"));
  Lent custom("the custom data", std::string("custom"));
  vexa_media_player_set_external_drm_initiator(player.handle(), address.as(), custom.as());
  address.takeBack();
  custom.takeBack();
  player.load(options.media);
  playOn(&player);
}

void drmSession(const Options& options) {
  UrlPlayer player;
  DrmClient drm(options);
  const DrmClient::Session session = drm.createSession();
  Lent id("the session id", session.id, static_cast<std::size_t>(session.size));
  vexa_media_player_set_drm_system(player.handle(), reinterpret_cast<uintptr_t>(drm.system()),
                                   id.as(), session.size);
  id.takeBack();
  player.load(options.media);
  playOn(&player);
}

constexpr Rule kRules[] = {
    {"copy-init", "the init record and its texts are copied", initRecord, Needs::kMedia},
    {"copy-callbacks", "the callback record is copied", callbackRecord, Needs::kMedia},
    {"copy-url", "the URL is copied", url, Needs::kMedia},
    {"copy-user-agent", "the user agent is copied", userAgent, Needs::kMedia},
    {"copy-proxy", "the proxy is copied", proxy, Needs::kMedia},
    {"copy-font", "the font path is copied", font, Needs::kMedia},
    {"copy-device-config", "the languages are copied", deviceConfig, Needs::kMedia},
    {"copy-subtitle", "the texts of a subtitle file are copied", subtitleTexts, Needs::kMedia},
    {"copy-rect", "the video rectangle is copied", videoRect, Needs::kMedia},
    {"copy-initiator", "licence server and custom data are copied", drmInitiator, Needs::kMedia},
    {"copy-session", "the session id is copied", drmSession, Needs::kMedia},
};

}  // namespace

std::vector<Rule> urlCopyRules() { return {std::begin(kRules), std::end(kRules)}; }

}  // namespace check
