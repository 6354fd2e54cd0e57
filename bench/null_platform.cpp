// A platform that does nothing, successfully: what is measured on top of it is the library.
//
// A shared library like a real one, so that every call crosses the same boundary.
#include "base/logging.h"
#include "vexa_config.h"
#include "vexa_drm_engine.h"
#include "vexa_media_engine.h"
#include "vexa_mse_engine.h"
#include "vexa_user_agent.h"

namespace {

char player_memory;  // something for handles to point to
volatile double position_seconds = 12.5;
int log_level_key = -1;  // absent
int min_log_level = 1;

int writeSeconds(double* seconds) {
  *seconds = position_seconds;
  return 0;
}

}  // namespace

// The value of "browser_media_log_level"; negative: absent.
void null_platform_set_media_log_level(int level) { log_level_key = level; }

extern "C" {

int vexa_media_init(VexaMediaInitParam*) { return 0; }
int vexa_media_player_create(VexaMediaPlayerHandle* player) {
  *player = &player_memory;
  return 0;
}
int vexa_media_player_destroy(VexaMediaPlayerHandle) { return 0; }
int vexa_media_player_register_callback(VexaMediaPlayerHandle, const VexaMediaPlayerCallbacks*) {
  return 0;
}
int vexa_media_player_set_proxy(VexaMediaPlayerHandle, const char*) { return 0; }
int vexa_media_player_set_user_agent(VexaMediaPlayerHandle, const char*) { return 0; }
int vexa_media_player_set_loop(VexaMediaPlayerHandle, int) { return 0; }
int vexa_media_player_set_device_config(VexaMediaPlayerHandle, const char*, int, const char*) {
  return 0;
}
int vexa_media_player_enable_subtitle(VexaMediaPlayerHandle, int) { return 0; }
int vexa_media_player_set_audience_age(VexaMediaPlayerHandle, int) { return 0; }
int vexa_media_player_set_font_path(VexaMediaPlayerHandle, const char*) { return 0; }
int vexa_media_player_load(VexaMediaPlayerHandle, const char*) { return 0; }
int vexa_media_player_start(VexaMediaPlayerHandle) { return 0; }
int vexa_media_player_pause(VexaMediaPlayerHandle) { return 0; }
int vexa_media_player_stop(VexaMediaPlayerHandle) { return 0; }
int vexa_media_player_seek(VexaMediaPlayerHandle, double) { return 0; }
int vexa_media_player_set_play_rate(VexaMediaPlayerHandle, double) { return 0; }
int vexa_media_player_set_volume(VexaMediaPlayerHandle, int) { return 0; }
int vexa_media_player_get_position(VexaMediaPlayerHandle, double* seconds) {
  return writeSeconds(seconds);
}
int vexa_media_player_get_duration(VexaMediaPlayerHandle, double* seconds) {
  return writeSeconds(seconds);
}
int vexa_media_player_get_buffered(VexaMediaPlayerHandle, double*) { return -1; }
int vexa_media_player_get_seekable_range(VexaMediaPlayerHandle, double*) { return -1; }
int vexa_media_player_get_start_date(VexaMediaPlayerHandle, double*) { return -1; }
int vexa_media_player_set_video_rect(VexaMediaPlayerHandle, const VexaRect*, int) { return 0; }
int vexa_media_player_get_track_count(VexaMediaPlayerHandle, VexaMediaPlayerTrackType_e,
                                      unsigned int*) {
  return -1;
}
int vexa_media_player_get_track_info(VexaMediaPlayerHandle, VexaMediaPlayerTrackType_e, int,
                                     VexaMediaPlayerTrackInfo_t*) {
  return -1;
}
int vexa_media_player_select_track(VexaMediaPlayerHandle, VexaMediaPlayerTrackType_e, int) {
  return -1;
}
int vexa_media_player_unselect_track(VexaMediaPlayerHandle, VexaMediaPlayerTrackType_e, int) {
  return -1;
}
int vexa_media_player_add_subtitle_by_url(VexaMediaPlayerHandle, const char*, const char*,
                                          const char*, const char*) {
  return 0;
}
int vexa_media_player_select_subtitle_by_url(VexaMediaPlayerHandle, const char*) { return 0; }
int vexa_media_player_set_drm_system(VexaMediaPlayerHandle, uintptr_t, const void*, int) {
  return 0;
}
int vexa_media_player_set_external_drm_initiator(VexaMediaPlayerHandle, const char*, const char*) {
  return 0;
}

int vexa_mse_player_create(VexaMsePlayerHandle* player) {
  *player = &player_memory;
  return 0;
}
int vexa_mse_player_destroy(VexaMsePlayerHandle) { return 0; }
int vexa_mse_player_register_callback(VexaMsePlayerHandle, const VexaMsePlayerCallbacks*) {
  return 0;
}
int vexa_mse_player_start(VexaMsePlayerHandle) { return 0; }
int vexa_mse_player_pause(VexaMsePlayerHandle) { return 0; }
int vexa_mse_player_stop(VexaMsePlayerHandle) { return 0; }
int vexa_mse_player_seek(VexaMsePlayerHandle, uint64_t) { return 0; }
int vexa_mse_player_set_volume(VexaMsePlayerHandle, int) { return 0; }
int vexa_mse_player_get_position(VexaMsePlayerHandle, double* seconds) {
  return writeSeconds(seconds);
}
int vexa_mse_player_set_audio_param(VexaMsePlayerHandle, int, int, int) { return 0; }
int vexa_mse_player_set_video_param(VexaMsePlayerHandle, int, int, int) { return 0; }
int vexa_mse_player_append_frame(VexaMsePlayerHandle, const VexaMseFrame* frame) {
  return frame->size == 0 ? -1 : 0;
}
int vexa_mse_player_set_end_of_stream(VexaMsePlayerHandle) { return 0; }
int vexa_mse_player_set_video_rect(VexaMsePlayerHandle, const VexaRect*) { return 0; }

int vexa_drm_init(void) { return 0; }
int vexa_drm_create_drm_system(const char*, void*, VexaDrmCallbacks, VexaDrmSystemHandle*) {
  return -1;
}
int vexa_drm_destroy_drm_system(VexaDrmSystemHandle) { return 0; }
int vexa_drm_create_session(VexaDrmSystemHandle, int, const void*) { return -1; }
int vexa_drm_close_session(VexaDrmSystemHandle, int, const void*, int) { return 0; }
int vexa_drm_generate_request(VexaDrmSystemHandle, int, const void*, int, const char*, int,
                              const void*, unsigned int, int) {
  return -1;
}
int vexa_drm_request_key_from_server(VexaDrmSystemHandle, int, const char*, const void*, int) {
  return -1;
}
int vexa_drm_update_session(VexaDrmSystemHandle, int, const void*, int, const void*, int) {
  return -1;
}

int vexa_config_get_string(const char*, char*, int) { return -1; }
int vexa_config_get_int(const char*, int*) { return -1; }
int vexa_ua_get_user_agent(int, const char**) { return -1; }

}  // extern "C"

int vexa_mas_config_get_string(const std::string&, char*, int*) { return -1; }
int vexa_mas_config_get_int(const std::string& key, int* value) {
  if (log_level_key < 0 || key != "browser_media_log_level") {
    return -1;
  }
  *value = log_level_key;
  return 0;
}

namespace logging {

int GetMinLogLevel() { return min_log_level; }
LogMessage::LogMessage(const char* file, int line, int severity)
    : file_(file), line_(line), severity_(severity) {}
LogMessage::~LogMessage() = default;
std::ostream& LogMessage::stream() { return stream_; }

}  // namespace logging
