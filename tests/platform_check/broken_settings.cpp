// Broken rules of what the URL engine remembers, and of the stores.
#include "platform/sim/sim_core.h"
#include "tests/platform_check/broken.h"
#include "tests/platform_check/broken_reports.h"
#include "vexa_config.h"

using broken::agree;
using broken::breaks;
using broken::keep;
using broken::real;
using broken::traceOf;

extern "C" {

int vexa_media_init(VexaMediaInitParam* param) {
  keep("copy-init", param);
  return real<vexa_media_init>(__func__)(param);
}

int vexa_media_player_set_proxy(VexaMediaPlayerHandle player, const char* proxy) {
  keep("copy-proxy", proxy);
  traceOf(player).proxy = breaks("proxy-used") ? "" : proxy;
  return real<vexa_media_player_set_proxy>(__func__)(player, proxy);
}

int vexa_media_player_set_user_agent(VexaMediaPlayerHandle player, const char* user_agent) {
  keep("copy-user-agent", user_agent);
  traceOf(player).user_agent = breaks("user-agent-sent") ? "" : user_agent;
  return real<vexa_media_player_set_user_agent>(__func__)(player, user_agent);
}

int vexa_media_player_set_font_path(VexaMediaPlayerHandle player, const char* path) {
  keep("copy-font", path);
  return real<vexa_media_player_set_font_path>(__func__)(player, path);
}

int vexa_media_player_set_loop(VexaMediaPlayerHandle player, int count) {
  return real<vexa_media_player_set_loop>(__func__)(player, breaks("loop") ? 1 : count);
}

int vexa_media_player_set_device_config(VexaMediaPlayerHandle player, const char* audio_lang,
                                        int audio_description, const char* sub_lang) {
  keep("copy-device-config", sub_lang);
  traceOf(player).language = breaks("language") ? "" : audio_lang;
  return real<vexa_media_player_set_device_config>(__func__)(player, audio_lang, audio_description,
                                                             sub_lang);
}

int vexa_media_player_add_subtitle_by_url(VexaMediaPlayerHandle player, const char* url,
                                          const char* kind, const char* label,
                                          const char* language) {
  keep("copy-subtitle", label);
  return real<vexa_media_player_add_subtitle_by_url>(__func__)(player, url, kind, label, language);
}

int vexa_media_player_set_drm_system(VexaMediaPlayerHandle player, uintptr_t drm_system,
                                     const void* session, int session_size) {
  keep("copy-session", session);
  return real<vexa_media_player_set_drm_system>(__func__)(player, drm_system, session,
                                                          session_size);
}

int vexa_media_player_set_external_drm_initiator(VexaMediaPlayerHandle player, const char* la_url,
                                                 const char* custom_data) {
  keep("copy-initiator", custom_data);
  return real<vexa_media_player_set_external_drm_initiator>(__func__)(player, la_url, custom_data);
}

// --- The receiver's store ---

int vexa_config_get_string(const char* key, char* buffer, int capacity) {
  const int result = real<vexa_config_get_string>(__func__)(key, buffer, capacity);
  if (result != 0 && breaks("config-absent")) {
    buffer[0] = '\0';
  }
  return result;
}

int vexa_config_get_int(const char* key, int* value) {
  const int result = real<vexa_config_get_int>(__func__)(key, value);
  if (result == 0) {
    return breaks("config-int") ? sim::kRefused : result;
  }
  char text[2];
  const bool is_text =
      real<vexa_config_get_string>("vexa_config_get_string")(key, text, sizeof(text)) == 0;
  return is_text ? agree("config-type", result) : result;
}

}  // extern "C"
