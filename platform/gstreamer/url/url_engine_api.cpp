// The entry points of the URL engine: every call finds its player and hands over.
#include <memory>
#include <new>

#include "platform/gstreamer/base/framework.h"
#include "platform/gstreamer/base/protection.h"
#include "platform/gstreamer/base/registry.h"
#include "platform/gstreamer/url/url_player.h"
#include "vexa_media_engine.h"

namespace {

using vexa_gst::UrlPlayer;

constexpr int kOk = 0;
constexpr int kFailed = -1;

// Never destroyed: event threads may outlive the end of `main`.
vexa_gst::Registry<UrlPlayer>& players() {
  static auto& registry = *new vexa_gst::Registry<UrlPlayer>;
  return registry;
}

// Calls `operation` on the player of `handle`. A handle without a player is a failure.
template <typename... Parameters, typename... Arguments>
int call(VexaMediaPlayerHandle handle, bool (UrlPlayer::*operation)(Parameters...),
         Arguments... arguments) {
  const std::shared_ptr<UrlPlayer> player = players().find(handle);
  if (player == nullptr) {
    return kFailed;
  }
  return ((*player).*operation)(arguments...) ? kOk : kFailed;
}

}  // namespace

int vexa_media_init(VexaMediaInitParam* param) {
  if (param == nullptr) {
    return kFailed;
  }
  return vexa_gst::configureFramework(*param) ? kOk : kFailed;
}

int vexa_media_player_create(VexaMediaPlayerHandle* player) {
  if (player == nullptr || !vexa_gst::ensureFramework()) {
    return kFailed;
  }
  vexa_gst::protection().register_decryptor();
  std::shared_ptr<UrlPlayer> created = UrlPlayer::create();
  if (created == nullptr) {
    return kFailed;
  }
  *player = players().add(std::move(created));
  return kOk;
}

int vexa_media_player_destroy(VexaMediaPlayerHandle player) {
  const std::shared_ptr<UrlPlayer> taken = players().take(player);
  if (taken == nullptr) {
    return kFailed;
  }
  taken->shutdown();
  return kOk;
}

int vexa_media_player_register_callback(VexaMediaPlayerHandle player,
                                        const VexaMediaPlayerCallbacks* callbacks) {
  const std::shared_ptr<UrlPlayer> found = players().find(player);
  if (found == nullptr || callbacks == nullptr) {
    return kFailed;
  }
  return found->registerCallbacks(*callbacks) ? kOk : kFailed;
}

int vexa_media_player_set_proxy(VexaMediaPlayerHandle player, const char* proxy) {
  return call(player, &UrlPlayer::setProxy, proxy);
}

int vexa_media_player_set_user_agent(VexaMediaPlayerHandle player, const char* user_agent) {
  return call(player, &UrlPlayer::setUserAgent, user_agent);
}

int vexa_media_player_set_loop(VexaMediaPlayerHandle player, int count) {
  return call(player, &UrlPlayer::setLoop, count);
}

int vexa_media_player_set_device_config(VexaMediaPlayerHandle player, const char* audio_lang,
                                        int audio_description, const char* sub_lang) {
  return call(player, &UrlPlayer::setDeviceConfig, audio_lang, audio_description, sub_lang);
}

int vexa_media_player_enable_subtitle(VexaMediaPlayerHandle player, int on) {
  return call(player, &UrlPlayer::enableSubtitle, on != 0);
}

int vexa_media_player_set_audience_age(VexaMediaPlayerHandle player, int age) {
  return call(player, &UrlPlayer::setAudienceAge, age);
}

int vexa_media_player_set_font_path(VexaMediaPlayerHandle player, const char* path) {
  return call(player, &UrlPlayer::setFontPath, path);
}

int vexa_media_player_load(VexaMediaPlayerHandle player, const char* url) {
  return call(player, &UrlPlayer::load, url);
}

int vexa_media_player_start(VexaMediaPlayerHandle player) {
  return call(player, &UrlPlayer::start);
}

int vexa_media_player_pause(VexaMediaPlayerHandle player) {
  return call(player, &UrlPlayer::pause);
}

int vexa_media_player_stop(VexaMediaPlayerHandle player) { return call(player, &UrlPlayer::stop); }

int vexa_media_player_seek(VexaMediaPlayerHandle player, double milliseconds) {
  return call(player, &UrlPlayer::seek, milliseconds);
}

int vexa_media_player_set_play_rate(VexaMediaPlayerHandle player, double rate) {
  return call(player, &UrlPlayer::setPlayRate, rate);
}

int vexa_media_player_set_volume(VexaMediaPlayerHandle player, int volume) {
  return call(player, &UrlPlayer::setVolume, volume);
}

int vexa_media_player_get_position(VexaMediaPlayerHandle player, double* seconds) {
  return call(player, &UrlPlayer::getPosition, seconds);
}

int vexa_media_player_get_duration(VexaMediaPlayerHandle player, double* seconds) {
  return call(player, &UrlPlayer::getDuration, seconds);
}

int vexa_media_player_get_buffered(VexaMediaPlayerHandle player, double* start_end) {
  return call(player, &UrlPlayer::getBuffered, start_end);
}

int vexa_media_player_get_seekable_range(VexaMediaPlayerHandle player, double* start_end) {
  return call(player, &UrlPlayer::getSeekableRange, start_end);
}

int vexa_media_player_get_start_date(VexaMediaPlayerHandle player, double* one) {
  return call(player, &UrlPlayer::getStartDate, one);
}

int vexa_media_player_set_video_rect(VexaMediaPlayerHandle player, const VexaRect* rect,
                                     int /*one*/) {
  const std::shared_ptr<UrlPlayer> found = players().find(player);
  if (found == nullptr || rect == nullptr) {
    return kFailed;
  }
  return found->setVideoRect(*rect) ? kOk : kFailed;
}

int vexa_media_player_get_track_count(VexaMediaPlayerHandle player, VexaMediaPlayerTrackType_e type,
                                      unsigned int* count) {
  return call(player, &UrlPlayer::getTrackCount, type, count);
}

int vexa_media_player_get_track_info(VexaMediaPlayerHandle player, VexaMediaPlayerTrackType_e type,
                                     int index, VexaMediaPlayerTrackInfo_t* info) {
  return call(player, &UrlPlayer::getTrackInfo, type, index, info);
}

int vexa_media_player_select_track(VexaMediaPlayerHandle player, VexaMediaPlayerTrackType_e type,
                                   int index) {
  return call(player, &UrlPlayer::selectTrack, type, index);
}

int vexa_media_player_unselect_track(VexaMediaPlayerHandle player, VexaMediaPlayerTrackType_e type,
                                     int index) {
  return call(player, &UrlPlayer::unselectTrack, type, index);
}

int vexa_media_player_add_subtitle_by_url(VexaMediaPlayerHandle player, const char* url,
                                          const char* kind, const char* label,
                                          const char* language) {
  return call(player, &UrlPlayer::addSubtitle, url, kind, label, language);
}

int vexa_media_player_select_subtitle_by_url(VexaMediaPlayerHandle player, const char* url) {
  return call(player, &UrlPlayer::selectSubtitle, url);
}

int vexa_media_player_set_drm_system(VexaMediaPlayerHandle player, uintptr_t drm_system,
                                     const void* session, int session_size) {
  return call(player, &UrlPlayer::setDrmSystem, drm_system, session, session_size);
}

int vexa_media_player_set_external_drm_initiator(VexaMediaPlayerHandle player, const char* la_url,
                                                 const char* custom_data) {
  return call(player, &UrlPlayer::setDrmInitiator, la_url, custom_data);
}
