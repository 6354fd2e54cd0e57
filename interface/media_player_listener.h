// What a player tells the browser.
#ifndef INTERFACE_MEDIA_PLAYER_LISTENER_H_
#define INTERFACE_MEDIA_PLAYER_LISTENER_H_

#include <string>

#include "interface/media_types.h"

namespace vexa {

// The receiver of a player's events, implemented by the browser.
//
// Thread: the engine's, one event at a time for a player. From inside an event every operation of
// the player may be called, `destroy` included.
// Owns: nobody but the browser; the listener must outlive the player it was given to.
// Must not: delete the player from inside an event, or block for long, playback waits meanwhile.
//
// The first argument is always the player's id (`IMediaPlayer::getPlayerId`). The number behind an
// operation is its slot in the virtual table; the order is fixed; append only.
class __attribute__((visibility("default"))) IMediaPlayerListener {
 public:
  virtual ~IMediaPlayerListener() = default;  // 0, 1

  // The media is loaded: tracks, size and duration are known. An MSE player tells it at once.
  virtual void onLoaded(int playerId) = 0;  // 2

  // The first picture of the player's life is on screen. Later loads and plays don't repeat it.
  virtual void onFirstFrameRendered(int /*playerId*/) {}  // 3

  // The state has changed from `lastState` to `state`; repeats are not told.
  virtual void onPlayStateChanged(int playerId, VexaMediaPlayerPlayState state,
                                  VexaMediaPlayerPlayState lastState) = 0;  // 4

  // The media has been played to its end, all passes of a loop included.
  virtual void onPlayComplete(int playerId) = 0;  // 5

  // A seek has ended. Unit: seconds, as the browser asked for them.
  virtual void onSeekComplete(int playerId, double seconds) = 0;  // 6

  // Everything else, by `code`:
  //    1  duration known; text: JSON object with "start" and "end". Unit: seconds
  //    7  track selected or unselected; param1: VexaTrackType, param2: index
  //    8  tracks changed; param1: VexaTrackType, -1 for an unknown kind
  //    9  text cue track added; text: JSON object
  //   10  text cue track removed; param1: index
  //   11  text cue; text: JSON object
  //   12  play rate in force; param1: rate in thousandths
  //   14  MSE: enough is buffered
  virtual void onPlayerEvent(int playerId, int code, int param1, int param2,
                             const std::string& text) = 0;  // 7

  // Playback has failed, and the state is PLAY_STATE_ERROR. `error` as the A/V control object
  // counts: 0 format not supported, 1 connection, 3 resources, 4 content corrupt, 6 not available.
  // `flag` is 1 for the engine's sub-error 2; `reserved` is always 0.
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
