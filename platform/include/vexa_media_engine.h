// The URL engine: playback of media that the engine fetches, demultiplexes and shows by itself.
//
// The platform implements every function of this header; the library calls them. One handle is one
// player, and several may exist at a time.
//
// Results: 0 is success, every other value is failure; the library tests for non-zero only and
// retries nothing. On failure no out-parameter is written. A null handle, and a handle that was
// destroyed, is refused: the library passes null after a failed creation and after
// `vexa_media_player_destroy`. No handle is given out twice.
//
// Calls: from any thread, but for one player one at a time, except that a call may arrive from
// inside a callback of the same player and then overlap a call from the browser's thread. No call
// but `vexa_media_player_destroy` may wait for the network, for a decoder or for a callback.
//
// Callbacks: from one thread per player, one at a time, in the order in which things happened.
// Must not be delivered from inside a call of this header, nor with a lock held that a call of this
// header takes: the library calls straight back (a picture size leads to a new video rectangle).
// None may arrive after `vexa_media_player_destroy` has returned.
// Called from another thread, destroy waits until the callback in progress has returned; it is the
// one call that waits. Called from inside a callback, that callback is the last one.
//
// Records and texts that are passed by address live on the caller's stack: both sides copy what
// they keep before the call or callback returns.
//
// States. What a call leads to, by what came before it; numbers are reported states, "done" is
// `seek_done`, and 3 may come between any two of them:
//
//                  no load, or stopped  loading           loaded           finished (9)     failed
//   load           2 .. 4               2 .. 4            2 .. 4           2 .. 4           2 .. 4
//   start          refused; stopped:    after 4: 5        5                5, from the      refused
//                  2 .. 4 5                                                beginning
//   pause          refused              after 4: 6        6                6                refused
//   stop           1                    1                 1                1                1
//   seek           refused              after 4: 7 done,  7 done, then     7 done 6         refused
//                                       then 5 or 6       5 or 6
//   set_play_rate  refused              after 4: rate     rate reported    rate reported    refused
//                                       reported
//   select_track   refused              refused           tracks reported  tracks reported  refused
//   get_position   fails                fails             the position     the duration     fails
//
// - A state that was the last one reported is not reported again: a second `stop` succeeds and
//   reports nothing. Of `start` and `pause` while loading the later one counts: start and pause
//   lead to 4 and 6, without 5.
// - `load`, `stop`, `destroy` and an error end the load before them. What it had left to report is
//   dropped, `seek_done` of an accepted seek included. A `load` without a `stop` does not report 1.
// - `start` after `stop` loads the last URL again and plays it from its beginning.
// - `start` after 9 plays from the beginning, at a negative rate from the end, without `seek_done`.
//   A seek after 9 leaves the player paused at its target.
// - After an error no state is reported. `stop` reports 1, and another load may begin.
// - Selecting the track that is in use succeeds and is reported like any other selection.
// - The rate is 1.0 when a load begins. Volume, rectangle and the settings that come before a load
//   stay until they are set again. Subtitle files that were added end with their load.
#ifndef PLATFORM_INCLUDE_VEXA_MEDIA_ENGINE_H_
#define PLATFORM_INCLUDE_VEXA_MEDIA_ENGINE_H_

#include <cstddef>
#include <cstdint>

#include "vexa_types.h"

// One player of the engine. Opaque; null is never a valid player.
typedef void* VexaMediaPlayerHandle;

// What the engine is doing. Reported when it has really happened, each change once.
enum VexaMediaPlayerState_e : int32_t {
  VEXA_MEDIA_PLAYER_STATE_STOPPED = 1,
  VEXA_MEDIA_PLAYER_STATE_LOADING = 2,
  VEXA_MEDIA_PLAYER_STATE_BUFFERING = 3,  // playback waits for data; 5 or 6 follows when it goes on
  VEXA_MEDIA_PLAYER_STATE_LOADED = 4,     // prerolled: tracks, size and duration were reported
  VEXA_MEDIA_PLAYER_STATE_PLAYING = 5,
  VEXA_MEDIA_PLAYER_STATE_PAUSED = 6,
  VEXA_MEDIA_PLAYER_STATE_SEEKING = 7,   // 5 or 6 follows when the new position is shown
  VEXA_MEDIA_PLAYER_STATE_RESERVED = 8,  // never to be reported; the library refuses it
  VEXA_MEDIA_PLAYER_STATE_FINISHED = 9,  // the last pass of the loop has ended
  VEXA_MEDIA_PLAYER_STATE_ERROR = 10,    // never together with the error callback, which implies it
};

// The kinds of track, as the engine counts them.
enum VexaMediaPlayerTrackType_e : int32_t {
  VEXA_MEDIA_PLAYER_TRACK_INVALID = 0,  // what the library passes for a kind it does not know
  VEXA_MEDIA_PLAYER_TRACK_VIDEO = 1,
  VEXA_MEDIA_PLAYER_TRACK_AUDIO = 2,
  VEXA_MEDIA_PLAYER_TRACK_SUBTITLE = 3,
};

// What a track is for, as HTML's track kinds. Other values read as "none".
enum VexaMediaPlayerTrackKind_e : int32_t {
  VEXA_MEDIA_PLAYER_TRACK_KIND_NONE = 0,
  VEXA_MEDIA_PLAYER_TRACK_KIND_ALTERNATIVE = 1,
  VEXA_MEDIA_PLAYER_TRACK_KIND_CAPTIONS = 2,
  VEXA_MEDIA_PLAYER_TRACK_KIND_DESCRIPTIONS = 3,
  VEXA_MEDIA_PLAYER_TRACK_KIND_MAIN = 4,
  VEXA_MEDIA_PLAYER_TRACK_KIND_MAIN_DESC = 5,
  VEXA_MEDIA_PLAYER_TRACK_KIND_SIGN = 6,
  VEXA_MEDIA_PLAYER_TRACK_KIND_SUBTITLES = 7,
  VEXA_MEDIA_PLAYER_TRACK_KIND_TRANSLATION = 8,
  VEXA_MEDIA_PLAYER_TRACK_KIND_COMMENTARY = 9,
  VEXA_MEDIA_PLAYER_TRACK_KIND_CHAPTERS = 10,
  VEXA_MEDIA_PLAYER_TRACK_KIND_METADATA = 11,
};

// What a metadata record carries.
enum VexaMediaPlayerMetaDataType_e : int32_t {
  VEXA_MEDIA_PLAYER_META_DATA_DURATION = 1,
  VEXA_MEDIA_PLAYER_META_DATA_VIDEO_SIZE = 2,
};

// How the engine is to be set up, once per process.
struct VexaMediaInitParam {
  const char* gst_debug;  // debug configuration of the engine's media framework; null when not set
  uint32_t reserved2;     // always 0
  uint32_t reserved3;     // always 0
  uint32_t reserved4;     // always 0
  const char* log_path;   // file for the engine's own log; always "/tmp/output.log"
  uint32_t word6;         // always 4
  int32_t log_level;      // the engine's own log level; 2 when nothing is configured
};

// A change of duration or of picture size.
struct VexaMediaPlayerMetaData_t {
  int32_t type;                          // VexaMediaPlayerMetaDataType_e
  alignas(8) double duration;            // Unit: seconds. Read for type 1; type 2 logs it.
  int32_t width;                         // Unit: coded pixels. Read for type 2.
  int32_t height;                        // Unit: coded pixels. Read for type 2.
  alignas(8) double pixel_aspect_ratio;  // width / height of one pixel; 0 or less: unknown
};

// Everything about one track. The library hands in a zeroed record; texts are terminated inside
// their fields and may fill them without a terminator.
struct VexaMediaPlayerTrackInfo_t {
  uint32_t reserved0;
  char text[36];                         // passed through to the browser
  alignas(8) double pixel_aspect_ratio;  // video; 1.0 when unknown
  char language[16];                     // ISO 639-2 code; empty when unknown
  uint8_t audio_description;             // audio: 1 for a track with description of the picture
  int32_t audio_channels;
  uint8_t hearing_impaired;  // subtitle: 1 for hard-of-hearing subtitles
  int32_t kind;              // VexaMediaPlayerTrackKind_e
  uint32_t reserved80;
  char label[48];
  uint32_t extra1;  // extra1 to extra3 are passed through to the browser
  uint32_t extra2;
  uint8_t has_extra3;  // 0: extra3 means nothing
  uint32_t extra3;
  uint8_t selected;  // 1 for the track in use
  int32_t width;     // Unit: coded pixels.
  int32_t height;    // Unit: coded pixels.
  uint8_t reserved160[20];
};

// A text track whose cues the browser renders. Null texts count as empty.
struct VexaMediaPlayerTextCueTrack_t {
  int32_t index;
  int32_t kind;  // VexaMediaPlayerTrackKind_e
  const char* id;
  const char* language;
  const char* label;
  const char* mode;
  const char* dispatch_type;  // in-band metadata track dispatch type of HTML
};

// One cue of such a track.
struct VexaMediaPlayerTextCue_t {
  int32_t index;   // of the track that owns the cue
  const char* id;  // null counts as empty
  int32_t start;   // Unit: milliseconds by this library's platforms; passed through unchanged.
  int32_t end;     // Unit: as `start`.
  const char*
      data;       // may hold any bytes and needs no terminator; must not be null unless size is 0
  uint32_t size;  // Unit: bytes.
};

// The receiver of a player's reports; `context` comes back as every callback's first argument and
// is never null.
// Eleven pointer-sized words, copied by the engine at registration.
struct VexaMediaPlayerCallbacks {
  void* context;
  void (*state_changed)(void* context, VexaMediaPlayerState_e state);
  // Duration (before or at state 4, again when it changes) and coded size. The record must live
  // until the callback returns.
  void (*meta_data)(void* context, VexaMediaPlayerMetaData_t* meta_data);
  // Once per load at the most. Must not be accompanied by state 10.
  void (*error)(void* context, VexaMediaError_e error, VexaMediaSubError_e sub_error);
  // The rate that is now in force, as a factor (1.0 is normal, negative is backwards).
  void (*start_rate_changed)(void* context, double rate);
  // Once for each accepted seek, after the call has returned and when the new picture is there.
  void (*seek_done)(void* context);
  // The tracks of one kind, or which of them is selected, have changed.
  void (*track_info_changed)(void* context, VexaMediaPlayerTrackType_e type);
  void (*add_text_cue_track)(void* context, VexaMediaPlayerTextCueTrack_t* track);
  void (*add_text_cue)(void* context, VexaMediaPlayerTextCue_t* cue);
  void (*remove_text_cue_track)(void* context, int index);
  // Protection data found in the stream: `size` bytes, any value allowed.
  void (*drm_init_data)(void* context, int type, const char* data, int size, int request_id);
};

static_assert(sizeof(VexaMediaPlayerCallbacks) == 11 * sizeof(void*), "eleven words");
static_assert(offsetof(VexaMediaPlayerCallbacks, context) == 0 * sizeof(void*));
static_assert(offsetof(VexaMediaPlayerCallbacks, state_changed) == 1 * sizeof(void*));
static_assert(offsetof(VexaMediaPlayerCallbacks, meta_data) == 2 * sizeof(void*));
static_assert(offsetof(VexaMediaPlayerCallbacks, error) == 3 * sizeof(void*));
static_assert(offsetof(VexaMediaPlayerCallbacks, start_rate_changed) == 4 * sizeof(void*));
static_assert(offsetof(VexaMediaPlayerCallbacks, seek_done) == 5 * sizeof(void*));
static_assert(offsetof(VexaMediaPlayerCallbacks, track_info_changed) == 6 * sizeof(void*));
static_assert(offsetof(VexaMediaPlayerCallbacks, add_text_cue_track) == 7 * sizeof(void*));
static_assert(offsetof(VexaMediaPlayerCallbacks, add_text_cue) == 8 * sizeof(void*));
static_assert(offsetof(VexaMediaPlayerCallbacks, remove_text_cue_track) == 9 * sizeof(void*));
static_assert(offsetof(VexaMediaPlayerCallbacks, drm_init_data) == 10 * sizeof(void*));

#if UINTPTR_MAX == 0xFFFFFFFFu
// The layout on the box. Offsets in bytes; a closed engine reads these records.
static_assert(sizeof(VexaMediaInitParam) == 28);
static_assert(offsetof(VexaMediaInitParam, gst_debug) == 0);
static_assert(offsetof(VexaMediaInitParam, reserved2) == 4);
static_assert(offsetof(VexaMediaInitParam, reserved3) == 8);
static_assert(offsetof(VexaMediaInitParam, reserved4) == 12);
static_assert(offsetof(VexaMediaInitParam, log_path) == 16);
static_assert(offsetof(VexaMediaInitParam, word6) == 20);
static_assert(offsetof(VexaMediaInitParam, log_level) == 24);
static_assert(sizeof(VexaMediaPlayerMetaData_t) == 32);
static_assert(offsetof(VexaMediaPlayerMetaData_t, type) == 0);
static_assert(offsetof(VexaMediaPlayerMetaData_t, duration) == 8);
static_assert(offsetof(VexaMediaPlayerMetaData_t, width) == 16);
static_assert(offsetof(VexaMediaPlayerMetaData_t, height) == 20);
static_assert(offsetof(VexaMediaPlayerMetaData_t, pixel_aspect_ratio) == 24);
static_assert(sizeof(VexaMediaPlayerTextCueTrack_t) == 28);
static_assert(offsetof(VexaMediaPlayerTextCueTrack_t, index) == 0);
static_assert(offsetof(VexaMediaPlayerTextCueTrack_t, kind) == 4);
static_assert(offsetof(VexaMediaPlayerTextCueTrack_t, id) == 8);
static_assert(offsetof(VexaMediaPlayerTextCueTrack_t, language) == 12);
static_assert(offsetof(VexaMediaPlayerTextCueTrack_t, label) == 16);
static_assert(offsetof(VexaMediaPlayerTextCueTrack_t, mode) == 20);
static_assert(offsetof(VexaMediaPlayerTextCueTrack_t, dispatch_type) == 24);
static_assert(sizeof(VexaMediaPlayerTextCue_t) == 24);
static_assert(offsetof(VexaMediaPlayerTextCue_t, index) == 0);
static_assert(offsetof(VexaMediaPlayerTextCue_t, id) == 4);
static_assert(offsetof(VexaMediaPlayerTextCue_t, start) == 8);
static_assert(offsetof(VexaMediaPlayerTextCue_t, end) == 12);
static_assert(offsetof(VexaMediaPlayerTextCue_t, data) == 16);
static_assert(offsetof(VexaMediaPlayerTextCue_t, size) == 20);
#endif

// Holds no pointer, so that it is laid out alike everywhere.
static_assert(sizeof(VexaMediaPlayerTrackInfo_t) == 184);
static_assert(offsetof(VexaMediaPlayerTrackInfo_t, reserved0) == 0);
static_assert(offsetof(VexaMediaPlayerTrackInfo_t, text) == 4);
static_assert(offsetof(VexaMediaPlayerTrackInfo_t, pixel_aspect_ratio) == 40);
static_assert(offsetof(VexaMediaPlayerTrackInfo_t, language) == 48);
static_assert(offsetof(VexaMediaPlayerTrackInfo_t, audio_description) == 64);
static_assert(offsetof(VexaMediaPlayerTrackInfo_t, audio_channels) == 68);
static_assert(offsetof(VexaMediaPlayerTrackInfo_t, hearing_impaired) == 72);
static_assert(offsetof(VexaMediaPlayerTrackInfo_t, kind) == 76);
static_assert(offsetof(VexaMediaPlayerTrackInfo_t, reserved80) == 80);
static_assert(offsetof(VexaMediaPlayerTrackInfo_t, label) == 84);
static_assert(offsetof(VexaMediaPlayerTrackInfo_t, extra1) == 132);
static_assert(offsetof(VexaMediaPlayerTrackInfo_t, extra2) == 136);
static_assert(offsetof(VexaMediaPlayerTrackInfo_t, has_extra3) == 140);
static_assert(offsetof(VexaMediaPlayerTrackInfo_t, extra3) == 144);
static_assert(offsetof(VexaMediaPlayerTrackInfo_t, selected) == 148);
static_assert(offsetof(VexaMediaPlayerTrackInfo_t, width) == 152);
static_assert(offsetof(VexaMediaPlayerTrackInfo_t, height) == 156);
static_assert(offsetof(VexaMediaPlayerTrackInfo_t, reserved160) == 160);

extern "C" {

// Sets the engine up. Called at most once per process, before the first player is created, and not
// at all in a process that only pushes frames to the MSE engine.
// Must copy the record and both texts before it returns.
// On failure: nothing happens; the library goes on and does not call again.
int vexa_media_init(VexaMediaInitParam* param);

// Creates a player and writes its handle. On failure: `*player` may hold anything.
int vexa_media_player_create(VexaMediaPlayerHandle* player);

// Ends a player and frees everything it holds. Must accept any state, a load or seek in progress
// included, and a call from inside one of the player's callbacks.
// Must not deliver a callback after it has returned.
int vexa_media_player_destroy(VexaMediaPlayerHandle player);

// Names the receiver of the player's reports, before any other call but the creation.
// Must copy the record before it returns.
int vexa_media_player_register_callback(VexaMediaPlayerHandle player,
                                        const VexaMediaPlayerCallbacks* callbacks);

// --- What takes effect with the next load, and stays until it is set again ---

// HTTP proxy as a URL, for every request of the player. Remembered before `load`.
int vexa_media_player_set_proxy(VexaMediaPlayerHandle player, const char* proxy);

// Text of the User-Agent request header. Remembered before `load`, for all that `load` fetches.
int vexa_media_player_set_user_agent(VexaMediaPlayerHandle player, const char* user_agent);

// How many passes the next playback makes. 0 or less: endless.
int vexa_media_player_set_loop(VexaMediaPlayerHandle player, int count);

// The viewer's preferences: language codes of up to three letters (empty: no preference) and
// whether an audio description is wanted (0 or 1). Apply to the selection that `load` makes.
int vexa_media_player_set_device_config(VexaMediaPlayerHandle player, const char* audio_lang,
                                        int audio_description, const char* sub_lang);

// Whether the engine draws subtitles (1) or not (0). Cues of text tracks are reported either way.
int vexa_media_player_enable_subtitle(VexaMediaPlayerHandle player, int on);

// The viewer's age for parental control. Unit: years; 0 is a value like any other.
int vexa_media_player_set_audience_age(VexaMediaPlayerHandle player, int age);

// Font file for subtitles that the engine draws, as a path.
int vexa_media_player_set_font_path(VexaMediaPlayerHandle player, const char* path);

// --- Transport ---

// Begins to load `url`; must return at once. Reports state 2, then metadata and tracks, then state
// 4, or the error callback. Never starts to play by itself; a `start` before state 4 is remembered.
// On failure: a null or empty URL, and the player stays as it was. What is found out about a URL
// later, a missing file or a server that refuses, comes by the error callback.
int vexa_media_player_load(VexaMediaPlayerHandle player, const char* url);

// Plays, now or as soon as the load allows. State 5 follows when playback runs.
int vexa_media_player_start(VexaMediaPlayerHandle player);

// Holds the picture. State 6 follows.
int vexa_media_player_pause(VexaMediaPlayerHandle player);

// Ends playback and rewinds. State 1 follows; after it nothing plays, the picture is gone, and
// nothing is known.
int vexa_media_player_stop(VexaMediaPlayerHandle player);

// Moves playback to `milliseconds` from the start of the media; must return without waiting.
// Unit: milliseconds, unlike position and duration. A target beyond the end goes to the end; one
// below 0 and one that is no number are refused.
// On failure: the position is unchanged and `seek_done` must not be called.
int vexa_media_player_seek(VexaMediaPlayerHandle player, double milliseconds);

// Sets the speed as a factor: 1.0 normal, 0.5 half, -1.0 backwards. `start_rate_changed` reports
// the rate that is in force afterwards; what was decoded before it may still play at the old one.
// On failure (rate 0, or one that the engine cannot play): the rate is unchanged and not reported.
int vexa_media_player_set_play_rate(VexaMediaPlayerHandle player, double rate);

// Unit: percent, 0 to 100. A value outside is refused.
int vexa_media_player_set_volume(VexaMediaPlayerHandle player, int volume);

// --- What plays. Unknown is a failure, never 0; on failure nothing is written ---

// Unit: seconds from the start of the media.
int vexa_media_player_get_position(VexaMediaPlayerHandle player, double* seconds);

// Unit: seconds. A live stream has no duration: failure.
int vexa_media_player_get_duration(VexaMediaPlayerHandle player, double* seconds);

// Writes two doubles: start and end of what is buffered around the position. Unit: seconds.
int vexa_media_player_get_buffered(VexaMediaPlayerHandle player, double* start_end);

// Writes two doubles: start and end of where a seek may go. Unit: seconds.
int vexa_media_player_get_seekable_range(VexaMediaPlayerHandle player, double* start_end);

// Writes the wall-clock date of position 0 as one double.
// Unit: milliseconds since 1970-01-01T00:00:00Z, as ECMAScript's time value, by this library's
// platforms; the library passes it through.
int vexa_media_player_get_start_date(VexaMediaPlayerHandle player, double* one);

// --- Picture ---

// Stretches the picture into `rect`: the library has already fitted it, bars included. All four
// values 0 hide the picture. Remembered when it comes before there is a picture; until the first
// one the picture fills the plane.
// Must copy `rect`. `one` is always 1.
int vexa_media_player_set_video_rect(VexaMediaPlayerHandle player, const VexaRect* rect, int one);

// --- Tracks: indices start at 0 in each kind and stay the same within one load ---

int vexa_media_player_get_track_count(VexaMediaPlayerHandle player, VexaMediaPlayerTrackType_e type,
                                      unsigned int* count);

// Fills a record that arrives zeroed. On failure (no such track): the record is not written.
int vexa_media_player_get_track_info(VexaMediaPlayerHandle player, VexaMediaPlayerTrackType_e type,
                                     int index, VexaMediaPlayerTrackInfo_t* info);

// Switches to a track of its kind; the one in use so far is left. Must not interrupt other kinds.
int vexa_media_player_select_track(VexaMediaPlayerHandle player, VexaMediaPlayerTrackType_e type,
                                   int index);

// Leaves a track without choosing another of its kind. Index -1: whichever is in use.
int vexa_media_player_unselect_track(VexaMediaPlayerHandle player, VexaMediaPlayerTrackType_e type,
                                     int index);

// Adds a subtitle file that lies beside the media. The texts may be empty, never null.
int vexa_media_player_add_subtitle_by_url(VexaMediaPlayerHandle player, const char* url,
                                          const char* kind, const char* label,
                                          const char* language);

// Shows the subtitles of a file that was added before, named by the same URL.
int vexa_media_player_select_subtitle_by_url(VexaMediaPlayerHandle player, const char* url);

// --- Content protection ---

// Binds the player to a session of a DRM system, whose handle comes as a number. Must copy the
// `session_size` bytes.
int vexa_media_player_set_drm_system(VexaMediaPlayerHandle player, uintptr_t drm_system,
                                     const void* session, int session_size);

// Licence server URL and custom data that the page has set. Either may be empty, never null.
int vexa_media_player_set_external_drm_initiator(VexaMediaPlayerHandle player, const char* la_url,
                                                 const char* custom_data);

}  // extern "C"

#endif  // PLATFORM_INCLUDE_VEXA_MEDIA_ENGINE_H_
