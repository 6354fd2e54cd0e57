// The MSE engine: playback of elementary-stream frames that the browser has demultiplexed.
//
// The same rules as for the URL engine hold. Results: 0 is success, everything else failure, and
// on failure no out-parameter is written. A null handle, and one that was destroyed, is refused;
// no handle is given out twice.
// Callbacks come from one thread per player, one at a time, never from inside a call of this header
// and never after `vexa_mse_player_destroy` has returned. Records passed by address live on the
// caller's stack and are copied during the call.
// Called from another thread, destroy waits until the callback in progress has returned; it is the
// one call that waits. Called from inside a callback, that callback is the last one.
//
// A process may use this engine without ever calling `vexa_media_init`: set up lazily.
//
// States. What a call leads to; numbers are reported states:
//
//                  nothing fed           frames queued         after `end_of_stream`
//   start          2 when frames come    2                     nothing, until it goes on
//   pause          3                     3                     3
//   stop           1                     1, queue dropped      1
//   seek           position = target     queue dropped,        2 again when it goes on
//                                        position = target
//   append_frame   queued                queued, or refused    plays on
//                                        when the queue is full
//   get_position   fails                 the position          the position
//
// - A state that was the last one reported is not reported again: a second `stop` succeeds and
//   reports nothing.
// - After `stop` the position is unknown, nothing is queued and the streams are described again;
//   frames and `start` begin again. Volume and rectangle stay.
// - `seek` reports nothing by itself. Its target is the position at once, also before the first
//   frame of the new place.
// - `end_of_stream` comes once for frames that were marked. Frames after it play on, and can be
//   marked again: it comes again.
// - A stream that fails is reported by `error`; the other one plays on.
// - Each kind has a queue of its own: a full one refuses frames of its kind only.
// - Playback begins, after a seek too, when every stream that was described has frames, or when a
//   queue is full or the end is marked. Sound without video has states, position and end, and no
//   first frame. After `stop` only what is described again, or fed, is waited for.
// - Streams may differ in length: position and playback go on to the end of the longer one, and
//   `end_of_stream` comes after it.
#ifndef PLATFORM_INCLUDE_VEXA_MSE_ENGINE_H_
#define PLATFORM_INCLUDE_VEXA_MSE_ENGINE_H_

#include <cstddef>
#include <cstdint>

#include "vexa_types.h"

// One MSE player of the engine. Opaque; null is never a valid player.
typedef void* VexaMsePlayerHandle;

// Reported when it has really happened, each change once.
enum VexaMsePlayerState_e : int32_t {
  VEXA_MSE_PLAYER_STATE_STOPPED = 1,
  VEXA_MSE_PLAYER_STATE_PLAYING = 2,
  VEXA_MSE_PLAYER_STATE_PAUSED = 3,
};

enum VexaMsePlayerBufferState_e : int32_t {
  // Enough is queued to play: the browser may stop appending. Reported once per refill, when every
  // stream that was described or fed has some seconds (two by this project's platforms) or a queue
  // is full, and again only after a queue has run low. No other value is reported.
  VEXA_MSE_PLAYER_BUFFER_ENOUGH = 1,
};

// Kind of stream that a frame belongs to.
enum VexaMseFrameType_e : int32_t {
  VEXA_MSE_FRAME_VIDEO = 1,
  VEXA_MSE_FRAME_AUDIO = 2,
};

// The engine's codec ids, and the form of one frame. They follow no published numbering as a whole:
// the numbers are those that the library passes, the meanings what this project's platforms take
// them for. Parameter sets and codec configuration are in the stream; nothing travels beside it.
enum VexaMseCodec_e : int32_t {
  VEXA_MSE_CODEC_MPEG_VIDEO = 1,   // MPEG-1 or MPEG-2 video: one coded picture, headers before it
  VEXA_MSE_CODEC_MPEG_AUDIO = 16,  // MPEG-1 or MPEG-2 audio, layers 1 to 3: frames with headers
  VEXA_MSE_CODEC_AAC = 17,         // AAC with ADTS headers, or raw
  VEXA_MSE_CODEC_VP9 = 18,         // VP9: one frame or superframe
  VEXA_MSE_CODEC_H264 = 27,  // H.264: one access unit, start codes (Annex B) or 4-byte lengths
  VEXA_MSE_CODEC_HEVC = 33,  // HEVC: as H.264
  VEXA_MSE_CODEC_AC3 = 50,   // AC-3 or E-AC-3, by the first frame: syncframes
  VEXA_MSE_CODEC_OPUS = 51,  // Opus, one or two channels: one packet
};

// One frame in decode order.
struct VexaMseFrame {
  int32_t type;                   // VexaMseFrameType_e
  const unsigned char* data;      // valid until `vexa_mse_player_append_frame` returns
  uint32_t size;                  // Unit: bytes.
  uint32_t reserved12;            // always 0
  alignas(8) uint64_t timestamp;  // presentation time. Unit: nanoseconds.
  uint8_t reserved24[32];         // always 0
};

// The receiver of a player's reports. Six pointer-sized words, copied at registration. Any callback
// may be null: the library leaves `error` out. `context` is never null.
struct VexaMsePlayerCallbacks {
  void* context;
  void (*state_changed)(void* context, VexaMsePlayerState_e state);
  void (*error)(void* context, VexaMediaError_e error, VexaMediaSubError_e sub_error);
  // The first picture of the player is on screen: once, and never before a frame was fed.
  void (*first_frame_rendered)(void* context);
  void (*buffer_state)(void* context, VexaMsePlayerBufferState_e state);
  // Every queued frame has been played after the end was marked.
  void (*end_of_stream)(void* context);
};

static_assert(sizeof(VexaMsePlayerCallbacks) == 6 * sizeof(void*), "six words");
static_assert(offsetof(VexaMsePlayerCallbacks, context) == 0 * sizeof(void*));
static_assert(offsetof(VexaMsePlayerCallbacks, state_changed) == 1 * sizeof(void*));
static_assert(offsetof(VexaMsePlayerCallbacks, error) == 2 * sizeof(void*));
static_assert(offsetof(VexaMsePlayerCallbacks, first_frame_rendered) == 3 * sizeof(void*));
static_assert(offsetof(VexaMsePlayerCallbacks, buffer_state) == 4 * sizeof(void*));
static_assert(offsetof(VexaMsePlayerCallbacks, end_of_stream) == 5 * sizeof(void*));

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(VexaMseFrame) == 56);
static_assert(offsetof(VexaMseFrame, type) == 0);
static_assert(offsetof(VexaMseFrame, data) == 4);
static_assert(offsetof(VexaMseFrame, size) == 8);
static_assert(offsetof(VexaMseFrame, reserved12) == 12);
static_assert(offsetof(VexaMseFrame, timestamp) == 16);
static_assert(offsetof(VexaMseFrame, reserved24) == 24);
#endif

extern "C" {

// Creates a player and writes its handle. On failure: `*player` may hold anything.
int vexa_mse_player_create(VexaMsePlayerHandle* player);

// Must not deliver a callback after it has returned. Must accept any state.
int vexa_mse_player_destroy(VexaMsePlayerHandle player);

// Must copy the record before it returns. The library does not look at the result.
int vexa_mse_player_register_callback(VexaMsePlayerHandle player,
                                      const VexaMsePlayerCallbacks* callbacks);

// Plays what is queued, at normal speed. State 2 follows when playback runs.
int vexa_mse_player_start(VexaMsePlayerHandle player);

// Holds the picture. State 3 follows.
int vexa_mse_player_pause(VexaMsePlayerHandle player);

// Ends playback, drops what is queued and takes the picture away. State 1 follows.
int vexa_mse_player_stop(VexaMsePlayerHandle player);

// Drops what is queued and goes on at `milliseconds`; frames from the key frame before it follow.
// Unit: milliseconds; the library passes whole seconds only. Must return without waiting.
int vexa_mse_player_seek(VexaMsePlayerHandle player, uint64_t milliseconds);

// Unit: percent, 0 to 100. A value outside is refused.
int vexa_mse_player_set_volume(VexaMsePlayerHandle player, int volume);

// Unit: seconds. Unknown is a failure, never 0.
int vexa_mse_player_get_position(VexaMsePlayerHandle player, double* seconds);

// Describes a stream, before its first frame and whenever it changes: what is queued plays out as
// it was described before, the frames that follow are of the new kind. `codec` is the engine's id:
// a VexaMseCodec_e. Unit: `freq` in hertz.
// On failure: an id that the engine does not play, or that is of the other kind.
int vexa_mse_player_set_audio_param(VexaMsePlayerHandle player, int codec, int freq, int channels);

// As above. Unit: coded pixels.
int vexa_mse_player_set_video_param(VexaMsePlayerHandle player, int codec, int width, int height);

// Queues one frame. Comes before or after `start`, and again after an end of stream when the
// browser has sought back. Must consume or copy the bytes before it returns, and must not block: a
// full queue is a failure, and the browser comes again with the same frame. Thread: the browser's
// media thread, in decode order for each kind.
int vexa_mse_player_append_frame(VexaMsePlayerHandle player, const VexaMseFrame* frame);

// Every stream that was fed is complete. May come again, and before the queue has been played:
// `end_of_stream` follows when the last queued frame was shown.
int vexa_mse_player_set_end_of_stream(VexaMsePlayerHandle player);

// Stretches the picture into `rect`; all four values 0 hide it. Must copy `rect`. Takes two
// arguments, unlike the URL engine's function.
int vexa_mse_player_set_video_rect(VexaMsePlayerHandle player, const VexaRect* rect);

}  // extern "C"

#endif  // PLATFORM_INCLUDE_VEXA_MSE_ENGINE_H_
