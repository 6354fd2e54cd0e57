// What a player reports to the browser.
#ifndef INTERFACE_MEDIA_PLAYER_LISTENER_H_
#define INTERFACE_MEDIA_PLAYER_LISTENER_H_

#include <string>

#include "interface/media_types.h"

namespace vexa {

// Codes of `onPlayerEvent`.
enum VexaPlayerEvent : int32_t {
  PLAYER_EVENT_DURATION = 1,             // text: JSON object with "start" and "end". Unit: seconds
  PLAYER_EVENT_TRACK_SELECTED = 7,       // or unselected; param1: VexaTrackType, param2: index
  PLAYER_EVENT_TRACKS_CHANGED = 8,       // param1: VexaTrackType, -1 for an unknown kind
  PLAYER_EVENT_TEXT_TRACK_ADDED = 9,     // text: JSON object
  PLAYER_EVENT_TEXT_TRACK_REMOVED = 10,  // param1: index
  PLAYER_EVENT_TEXT_CUE = 11,            // text: JSON object
  PLAYER_EVENT_PLAY_RATE = 12,           // param1: the rate in force. Unit: thousandths
  PLAYER_EVENT_BUFFER_ENOUGH = 14,       // MSE: the browser may stop appending
};

// Errors of `onError`, as the A/V control object counts them. 2 and 5 are not sent by this library.
enum VexaPlayerError : int32_t {
  PLAYER_ERROR_FORMAT = 0,      // container or codec not supported; also an unknown engine error
  PLAYER_ERROR_CONNECTION = 1,  // cannot connect, or the connection was lost
  PLAYER_ERROR_UNIDENTIFIED = 2,
  PLAYER_ERROR_RESOURCES = 3,  // not enough of them
  PLAYER_ERROR_CONTENT = 4,    // corrupt or invalid
  PLAYER_ERROR_NOT_AVAILABLE = 5,
  PLAYER_ERROR_NOT_AVAILABLE_THERE = 6,  // not found, not permitted, or not at this position
};

// The receiver of a player's events, implemented by the browser.
//
// Thread: the engine's, one event at a time for a player. What an operation reports by itself comes
// on its caller's thread: the events of an MSE player's `setPlayerListener` and `seek`, and track
// selection. From inside an event every operation of the player may be called, `destroy` included.
// Owned by the browser; the listener must outlive the player it was given to.
// Must not: delete the player from inside an event, or block: playback waits.
// An MSE player sends `onLoaded`, `onFirstFrameRendered`, `onPlayStateChanged`, `onPlayComplete`,
// `onSeekComplete` and PLAYER_EVENT_BUFFER_ENOUGH, and nothing else: no errors.
//
// The first argument is always the player's id (`IMediaPlayer::getPlayerId`). The trailing number
// is the slot in the virtual table; the order is fixed; append only.
class __attribute__((visibility("default"))) IMediaPlayerListener {
 public:
  virtual ~IMediaPlayerListener() = default;  // 0, 1

  // The media is loaded: tracks, size and duration are known. An MSE player reports it to each
  // listener as soon as it is set.
  virtual void onLoaded(int playerId) = 0;  // 2

  // The first video frame of the player's life is on screen. Later loads and plays don't repeat it.
  virtual void onFirstFrameRendered(int /*playerId*/) {}  // 3

  // The state has changed from `lastState` to `state`; repeats are not reported.
  virtual void onPlayStateChanged(int playerId, VexaMediaPlayerPlayState state,
                                  VexaMediaPlayerPlayState lastState) = 0;  // 4

  // The media has been played to its end, all passes of a loop included.
  virtual void onPlayComplete(int playerId) = 0;  // 5

  // A seek has ended. Unit: seconds, as the browser requested them.
  virtual void onSeekComplete(int playerId, double seconds) = 0;  // 6

  // Everything else. `code` is a VexaPlayerEvent, which says what the other arguments hold; what it
  // does not name is 0 or empty.
  virtual void onPlayerEvent(int playerId, int code, int param1, int param2,
                             const std::string& text) = 0;  // 7

  // Playback has failed, and the state is PLAY_STATE_ERROR. `error` is a VexaPlayerError, `flag` 1
  // for the engine's sub-error 2, `reserved` always 0.
  virtual void onError(int playerId, int error, int flag, int reserved) = 0;  // 8

  // Unit: display pixels, the pixel aspect ratio applied.
  virtual void onVideoSizeChanged(int playerId, unsigned int width, unsigned int height) = 0;  // 9

  // Never called by this library.
  virtual void onReservedEvent() {}  // 10

  // Unit: seconds.
  virtual void onDurationChanged(int playerId, double seconds) = 0;  // 11

  // Protection data found in the stream: any bytes. `reserved` is always 0.
  virtual void onDrmInitData(int playerId, int type, const std::string& data,
                             int reserved) = 0;  // 12
};

}  // namespace vexa

#endif  // INTERFACE_MEDIA_PLAYER_LISTENER_H_
