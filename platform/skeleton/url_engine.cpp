// The URL engine of a platform that does not play yet: every function refuses, in the order in
// which docs/porting.md fills them in.
#include "vexa_media_engine.h"

namespace {
constexpr int kRefused = -1;
}  // namespace

extern "C" {

// Step 2. A player exists. `init` comes at most once in a process; copy its texts and the callback
// record. A handle is an object that lives until `destroy`, and one that was destroyed is refused.
// One thread a player delivers its callbacks, one at a time, with no lock held.

int vexa_media_init(VexaMediaInitParam* /*param*/) { return kRefused; }

int vexa_media_player_create(VexaMediaPlayerHandle* /*player*/) { return kRefused; }

int vexa_media_player_destroy(VexaMediaPlayerHandle /*player*/) { return kRefused; }

int vexa_media_player_register_callback(VexaMediaPlayerHandle /*player*/,
                                        const VexaMediaPlayerCallbacks* /*callbacks*/) {
  return kRefused;
}

// Step 3. It loads: state 2 at once, and state 4 when the media are prerolled. `set_loop` has to
// succeed before anything loads.

int vexa_media_player_set_loop(VexaMediaPlayerHandle /*player*/, int /*count*/) { return kRefused; }

int vexa_media_player_set_user_agent(VexaMediaPlayerHandle /*player*/, const char* /*user_agent*/) {
  return kRefused;
}

int vexa_media_player_load(VexaMediaPlayerHandle /*player*/, const char* /*url*/) {
  return kRefused;
}

// Step 4. It plays: states 5, 9 and 1.

int vexa_media_player_start(VexaMediaPlayerHandle /*player*/) { return kRefused; }

int vexa_media_player_stop(VexaMediaPlayerHandle /*player*/) { return kRefused; }

int vexa_media_player_set_video_rect(VexaMediaPlayerHandle /*player*/, const VexaRect* /*rect*/,
                                     int /*one*/) {
  return kRefused;
}

// Step 5 is the `error` callback. Step 6. Time, in seconds; what is unknown is a failure.

int vexa_media_player_get_position(VexaMediaPlayerHandle /*player*/, double* /*seconds*/) {
  return kRefused;
}

int vexa_media_player_get_duration(VexaMediaPlayerHandle /*player*/, double* /*seconds*/) {
  return kRefused;
}

int vexa_media_player_pause(VexaMediaPlayerHandle /*player*/) { return kRefused; }

// Step 7 is `meta_data` of type 2. Step 8. `seek` takes milliseconds: 7, `seek_done`, then 5 or 6.

int vexa_media_player_seek(VexaMediaPlayerHandle /*player*/, double /*milliseconds*/) {
  return kRefused;
}

int vexa_media_player_set_play_rate(VexaMediaPlayerHandle /*player*/, double /*rate*/) {
  return kRefused;
}

// Step 9. Tracks.

int vexa_media_player_get_track_count(VexaMediaPlayerHandle /*player*/,
                                      VexaMediaPlayerTrackType_e /*type*/,
                                      unsigned int* /*count*/) {
  return kRefused;
}

int vexa_media_player_get_track_info(VexaMediaPlayerHandle /*player*/,
                                     VexaMediaPlayerTrackType_e /*type*/, int /*index*/,
                                     VexaMediaPlayerTrackInfo_t* /*info*/) {
  return kRefused;
}

int vexa_media_player_select_track(VexaMediaPlayerHandle /*player*/,
                                   VexaMediaPlayerTrackType_e /*type*/, int /*index*/) {
  return kRefused;
}

int vexa_media_player_unselect_track(VexaMediaPlayerHandle /*player*/,
                                     VexaMediaPlayerTrackType_e /*type*/, int /*index*/) {
  return kRefused;
}

// Step 10. Text.

int vexa_media_player_add_subtitle_by_url(VexaMediaPlayerHandle /*player*/, const char* /*url*/,
                                          const char* /*kind*/, const char* /*label*/,
                                          const char* /*language*/) {
  return kRefused;
}

int vexa_media_player_select_subtitle_by_url(VexaMediaPlayerHandle /*player*/,
                                             const char* /*url*/) {
  return kRefused;
}

int vexa_media_player_set_font_path(VexaMediaPlayerHandle /*player*/, const char* /*path*/) {
  return kRefused;
}

// Step 11. The viewer: remembered, and in force with the next load.

int vexa_media_player_set_device_config(VexaMediaPlayerHandle /*player*/,
                                        const char* /*audio_lang*/, int /*audio_description*/,
                                        const char* /*sub_lang*/) {
  return kRefused;
}

int vexa_media_player_enable_subtitle(VexaMediaPlayerHandle /*player*/, int /*on*/) {
  return kRefused;
}

int vexa_media_player_set_audience_age(VexaMediaPlayerHandle /*player*/, int /*age*/) {
  return kRefused;
}

int vexa_media_player_set_volume(VexaMediaPlayerHandle /*player*/, int /*volume*/) {
  return kRefused;
}

int vexa_media_player_set_proxy(VexaMediaPlayerHandle /*player*/, const char* /*proxy*/) {
  return kRefused;
}

// Step 12. Ranges.

int vexa_media_player_get_buffered(VexaMediaPlayerHandle /*player*/, double* /*start_end*/) {
  return kRefused;
}

int vexa_media_player_get_seekable_range(VexaMediaPlayerHandle /*player*/, double* /*start_end*/) {
  return kRefused;
}

int vexa_media_player_get_start_date(VexaMediaPlayerHandle /*player*/, double* /*one*/) {
  return kRefused;
}

// Step 13. Protection.

int vexa_media_player_set_drm_system(VexaMediaPlayerHandle /*player*/, uintptr_t /*drm_system*/,
                                     const void* /*session*/, int /*session_size*/) {
  return kRefused;
}

int vexa_media_player_set_external_drm_initiator(VexaMediaPlayerHandle /*player*/,
                                                 const char* /*la_url*/,
                                                 const char* /*custom_data*/) {
  return kRefused;
}

}  // extern "C"
