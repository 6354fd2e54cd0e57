// The contract's functions, each passed on to the platform under check.
#include "apps/platform_check/platform.h"
#include "vexa_config.h"
#include "vexa_drm_engine.h"
#include "vexa_media_engine.h"
#include "vexa_mse_engine.h"
#include "vexa_user_agent.h"

namespace {

using check::forward;

// These two have C++ linkage.
constexpr char kMasGetString[] =
    "_Z26vexa_mas_config_get_stringRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEPcPi";
constexpr char kMasGetInt[] =
    "_Z23vexa_mas_config_get_intRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEPi";

}  // namespace

extern "C" {

// --- The URL engine ---

int vexa_media_init(VexaMediaInitParam* param) { return forward<vexa_media_init>(__func__, param); }

int vexa_media_player_create(VexaMediaPlayerHandle* player) {
  return forward<vexa_media_player_create>(__func__, player);
}

int vexa_media_player_destroy(VexaMediaPlayerHandle player) {
  return forward<vexa_media_player_destroy>(__func__, player);
}

int vexa_media_player_register_callback(VexaMediaPlayerHandle player,
                                        const VexaMediaPlayerCallbacks* callbacks) {
  return forward<vexa_media_player_register_callback>(__func__, player, callbacks);
}

int vexa_media_player_set_proxy(VexaMediaPlayerHandle player, const char* proxy) {
  return forward<vexa_media_player_set_proxy>(__func__, player, proxy);
}

int vexa_media_player_set_user_agent(VexaMediaPlayerHandle player, const char* user_agent) {
  return forward<vexa_media_player_set_user_agent>(__func__, player, user_agent);
}

int vexa_media_player_set_loop(VexaMediaPlayerHandle player, int count) {
  return forward<vexa_media_player_set_loop>(__func__, player, count);
}

int vexa_media_player_set_device_config(VexaMediaPlayerHandle player, const char* audio_lang,
                                        int audio_description, const char* sub_lang) {
  return forward<vexa_media_player_set_device_config>(__func__, player, audio_lang,
                                                      audio_description, sub_lang);
}

int vexa_media_player_enable_subtitle(VexaMediaPlayerHandle player, int on) {
  return forward<vexa_media_player_enable_subtitle>(__func__, player, on);
}

int vexa_media_player_set_audience_age(VexaMediaPlayerHandle player, int age) {
  return forward<vexa_media_player_set_audience_age>(__func__, player, age);
}

int vexa_media_player_set_font_path(VexaMediaPlayerHandle player, const char* path) {
  return forward<vexa_media_player_set_font_path>(__func__, player, path);
}

int vexa_media_player_load(VexaMediaPlayerHandle player, const char* url) {
  return forward<vexa_media_player_load>(__func__, player, url);
}

int vexa_media_player_start(VexaMediaPlayerHandle player) {
  return forward<vexa_media_player_start>(__func__, player);
}

int vexa_media_player_pause(VexaMediaPlayerHandle player) {
  return forward<vexa_media_player_pause>(__func__, player);
}

int vexa_media_player_stop(VexaMediaPlayerHandle player) {
  return forward<vexa_media_player_stop>(__func__, player);
}

int vexa_media_player_seek(VexaMediaPlayerHandle player, double milliseconds) {
  return forward<vexa_media_player_seek>(__func__, player, milliseconds);
}

int vexa_media_player_set_play_rate(VexaMediaPlayerHandle player, double rate) {
  return forward<vexa_media_player_set_play_rate>(__func__, player, rate);
}

int vexa_media_player_set_volume(VexaMediaPlayerHandle player, int volume) {
  return forward<vexa_media_player_set_volume>(__func__, player, volume);
}

int vexa_media_player_get_position(VexaMediaPlayerHandle player, double* seconds) {
  return forward<vexa_media_player_get_position>(__func__, player, seconds);
}

int vexa_media_player_get_duration(VexaMediaPlayerHandle player, double* seconds) {
  return forward<vexa_media_player_get_duration>(__func__, player, seconds);
}

int vexa_media_player_get_buffered(VexaMediaPlayerHandle player, double* start_end) {
  return forward<vexa_media_player_get_buffered>(__func__, player, start_end);
}

int vexa_media_player_get_seekable_range(VexaMediaPlayerHandle player, double* start_end) {
  return forward<vexa_media_player_get_seekable_range>(__func__, player, start_end);
}

int vexa_media_player_get_start_date(VexaMediaPlayerHandle player, double* one) {
  return forward<vexa_media_player_get_start_date>(__func__, player, one);
}

int vexa_media_player_set_video_rect(VexaMediaPlayerHandle player, const VexaRect* rect, int one) {
  return forward<vexa_media_player_set_video_rect>(__func__, player, rect, one);
}

int vexa_media_player_get_track_count(VexaMediaPlayerHandle player, VexaMediaPlayerTrackType_e type,
                                      unsigned int* count) {
  return forward<vexa_media_player_get_track_count>(__func__, player, type, count);
}

int vexa_media_player_get_track_info(VexaMediaPlayerHandle player, VexaMediaPlayerTrackType_e type,
                                     int index, VexaMediaPlayerTrackInfo_t* info) {
  return forward<vexa_media_player_get_track_info>(__func__, player, type, index, info);
}

int vexa_media_player_select_track(VexaMediaPlayerHandle player, VexaMediaPlayerTrackType_e type,
                                   int index) {
  return forward<vexa_media_player_select_track>(__func__, player, type, index);
}

int vexa_media_player_unselect_track(VexaMediaPlayerHandle player, VexaMediaPlayerTrackType_e type,
                                     int index) {
  return forward<vexa_media_player_unselect_track>(__func__, player, type, index);
}

int vexa_media_player_add_subtitle_by_url(VexaMediaPlayerHandle player, const char* url,
                                          const char* kind, const char* label,
                                          const char* language) {
  return forward<vexa_media_player_add_subtitle_by_url>(__func__, player, url, kind, label,
                                                        language);
}

int vexa_media_player_select_subtitle_by_url(VexaMediaPlayerHandle player, const char* url) {
  return forward<vexa_media_player_select_subtitle_by_url>(__func__, player, url);
}

int vexa_media_player_set_drm_system(VexaMediaPlayerHandle player, uintptr_t drm_system,
                                     const void* session, int session_size) {
  return forward<vexa_media_player_set_drm_system>(__func__, player, drm_system, session,
                                                   session_size);
}

int vexa_media_player_set_external_drm_initiator(VexaMediaPlayerHandle player, const char* la_url,
                                                 const char* custom_data) {
  return forward<vexa_media_player_set_external_drm_initiator>(__func__, player, la_url,
                                                               custom_data);
}

// --- The MSE engine ---

int vexa_mse_player_create(VexaMsePlayerHandle* player) {
  return forward<vexa_mse_player_create>(__func__, player);
}

int vexa_mse_player_destroy(VexaMsePlayerHandle player) {
  return forward<vexa_mse_player_destroy>(__func__, player);
}

int vexa_mse_player_register_callback(VexaMsePlayerHandle player,
                                      const VexaMsePlayerCallbacks* callbacks) {
  return forward<vexa_mse_player_register_callback>(__func__, player, callbacks);
}

int vexa_mse_player_start(VexaMsePlayerHandle player) {
  return forward<vexa_mse_player_start>(__func__, player);
}

int vexa_mse_player_pause(VexaMsePlayerHandle player) {
  return forward<vexa_mse_player_pause>(__func__, player);
}

int vexa_mse_player_stop(VexaMsePlayerHandle player) {
  return forward<vexa_mse_player_stop>(__func__, player);
}

int vexa_mse_player_seek(VexaMsePlayerHandle player, uint64_t milliseconds) {
  return forward<vexa_mse_player_seek>(__func__, player, milliseconds);
}

int vexa_mse_player_set_volume(VexaMsePlayerHandle player, int volume) {
  return forward<vexa_mse_player_set_volume>(__func__, player, volume);
}

int vexa_mse_player_get_position(VexaMsePlayerHandle player, double* seconds) {
  return forward<vexa_mse_player_get_position>(__func__, player, seconds);
}

int vexa_mse_player_set_audio_param(VexaMsePlayerHandle player, int codec, int freq, int channels) {
  return forward<vexa_mse_player_set_audio_param>(__func__, player, codec, freq, channels);
}

int vexa_mse_player_set_video_param(VexaMsePlayerHandle player, int codec, int width, int height) {
  return forward<vexa_mse_player_set_video_param>(__func__, player, codec, width, height);
}

int vexa_mse_player_append_frame(VexaMsePlayerHandle player, const VexaMseFrame* frame) {
  return forward<vexa_mse_player_append_frame>(__func__, player, frame);
}

int vexa_mse_player_set_end_of_stream(VexaMsePlayerHandle player) {
  return forward<vexa_mse_player_set_end_of_stream>(__func__, player);
}

int vexa_mse_player_set_video_rect(VexaMsePlayerHandle player, const VexaRect* rect) {
  return forward<vexa_mse_player_set_video_rect>(__func__, player, rect);
}

// --- The DRM engine ---

int vexa_drm_init() { return forward<vexa_drm_init>(__func__); }

int vexa_drm_create_drm_system(const char* key_system, void* user_data, VexaDrmCallbacks callbacks,
                               VexaDrmSystemHandle* out) {
  return forward<vexa_drm_create_drm_system>(__func__, key_system, user_data, callbacks, out);
}

int vexa_drm_destroy_drm_system(VexaDrmSystemHandle drm_system) {
  return forward<vexa_drm_destroy_drm_system>(__func__, drm_system);
}

int vexa_drm_create_session(VexaDrmSystemHandle drm_system, int zero, const void* session_or_null) {
  return forward<vexa_drm_create_session>(__func__, drm_system, zero, session_or_null);
}

int vexa_drm_close_session(VexaDrmSystemHandle drm_system, int zero, const void* session,
                           int session_size) {
  return forward<vexa_drm_close_session>(__func__, drm_system, zero, session, session_size);
}

int vexa_drm_generate_request(VexaDrmSystemHandle drm_system, int ticket, const void* session,
                              int session_size, const char* init_data_type, int two,
                              const void* init_data, unsigned int init_data_size, int zero) {
  return forward<vexa_drm_generate_request>(__func__, drm_system, ticket, session, session_size,
                                            init_data_type, two, init_data, init_data_size, zero);
}

int vexa_drm_request_key_from_server(VexaDrmSystemHandle drm_system, int ticket, const char* url,
                                     const void* request, int request_size) {
  return forward<vexa_drm_request_key_from_server>(__func__, drm_system, ticket, url, request,
                                                   request_size);
}

int vexa_drm_update_session(VexaDrmSystemHandle drm_system, int ticket, const void* response,
                            int response_size, const void* session, int session_size) {
  return forward<vexa_drm_update_session>(__func__, drm_system, ticket, response, response_size,
                                          session, session_size);
}

}  // extern "C"

// --- Configuration and user agent ---

int vexa_mas_config_get_string(const std::string& key, char* buffer, int* length) {
  return forward<vexa_mas_config_get_string>(kMasGetString, key, buffer, length);
}

int vexa_mas_config_get_int(const std::string& key, int* value) {
  return forward<vexa_mas_config_get_int>(kMasGetInt, key, value);
}

extern "C" {

int vexa_config_get_string(const char* key, char* buffer, int capacity) {
  return forward<vexa_config_get_string>(__func__, key, buffer, capacity);
}

int vexa_config_get_int(const char* key, int* value) {
  return forward<vexa_config_get_int>(__func__, key, value);
}

int vexa_ua_get_user_agent(int zero, const char** user_agent) {
  return forward<vexa_ua_get_user_agent>(__func__, zero, user_agent);
}

}  // extern "C"
