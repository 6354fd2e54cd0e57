// The player as the browser sees it, and the factory that makes one.
#ifndef INTERFACE_MEDIA_PLAYER_H_
#define INTERFACE_MEDIA_PLAYER_H_

#include <string>

#include "interface/media_player_listener.h"
#include "interface/media_types.h"

namespace vexa {

class IMseDataSink;

// One media element's playback.
//
// Expected order: `create`, `setPlayerListener`, then `load` (URL) or `open` on the data sink
// (MSE), transport, `stop`, `destroy`, `delete`. Anything out of order returns a result, never ends
// the process.
//
// Thread: one at a time, the browser's media thread; also from inside a listener event.
// Results: 0 success, -1 failure (the engine refused, or a precondition is missing), -3 not offered
// by this kind of player, without any other effect. On failure: out-parameters are not written; a
// null out-parameter is a failure.
//
// An MSE player does not offer `load`, `play`, `pause`, `getVideoSize`, `getDuration`, `setVolume`
// and the operations on tracks: `setPlayRate` starts and pauses it, and its sink has the rest.
//
// The trailing number is the slot in the virtual table, which the browser calls through: the order
// is fixed; append only.
class __attribute__((visibility("default"))) IMediaPlayer {
 public:
  // Makes a player: load type 0 a URL player, every other value an MSE player. `id` is accepted for
  // the browser's convenience; a player's id is always its own address.
  // Owns: the caller, who ends it with `destroy` and then `delete`. Never null; throws
  // std::bad_alloc when memory is out.
  static IMediaPlayer* create(int id, VexaLoadType loadType);

  virtual ~IMediaPlayer() = default;  // 0, 1

  // Names the receiver of events; null for none. Set it right after construction: events that find
  // no listener are dropped. Borrowed: the listener must outlive the player.
  virtual void setPlayerListener(IMediaPlayerListener* listener) = 0;  // 2

  // The address of the player; on a 64-bit machine the low 32 bits of it.
  virtual int getPlayerId() = 0;           // 3
  virtual VexaLoadType getLoadType() = 0;  // 4

  // Begins to load; `onLoaded` or `onError` reports the outcome. What an earlier load has left,
  // the size, the duration that `seek` knows and a seek without its end, stays until it is reported
  // again.
  virtual int load(const char* url) = 0;  // 5
  virtual int play() = 0;                 // 6
  virtual int pause() = 0;                // 7

  // Unit: seconds from the start of the media. A target beyond the known duration goes to where
  // playback is. `onSeekComplete` follows; until then `getCurrentPosition` returns the target.
  // A load that ends before drops the event: the target then stays until the end of another seek.
  // An MSE player goes to the whole second, and reports the end of the seek inside the call.
  virtual int seek(double seconds) = 0;  // 8

  // Ends playback and allows another load, for which the loop count is 1 again. The flag is
  // ignored.
  virtual int stop(bool reserved) = 0;  // 9

  // Gives the engine's player back. Always 0, and harmless when repeated. The flag is ignored.
  // No event arrives after it has returned. Called from another thread, destroy waits until the
  // callback in progress has returned; it is the one call that waits: hold no lock that a listener
  // event takes. Called from inside an event, that callback is the last one: the remaining events
  // of the same report are still delivered (`onLoaded` after `onPlayStateChanged`), and no others.
  virtual int destroy(bool reserved) = 0;  // 10

  // Where the video element lies. Unit: pixels of the 1280x720 plane. A URL player fits the picture
  // into it with its aspect ratio kept. An MSE player cuts off what lies left of or above the
  // screen, and refuses a window of which nothing is left. The flag is ignored.
  virtual int setVideoWindow(const VexaRect& rect, bool reserved) = 0;  // 11

  // A URL player: the window as requested, not as fitted. An MSE player: the window as cut, and a
  // refused one as far as it was cut, the left edge first.
  virtual int getVideoWindow(VexaRect* rect) = 0;  // 12

  // Unit: display pixels. -1 until the engine has reported a size.
  virtual int getVideoSize(unsigned int* width, unsigned int* height) = 0;  // 13

  // Unit: seconds.
  virtual int getCurrentPosition(double* seconds) = 0;  // 14
  virtual int getDuration(double* seconds) = 0;         // 15

  // Unit: thousandths; 1000 is normal speed. Requesting the same rate again does nothing, also when
  // the engine has refused it, or when another load has begun, at normal speed. An MSE player
  // pauses at 0 and plays at normal speed at every other rate.
  virtual int setPlayRate(int rate) = 0;  // 16

  // Unit: percent, 0 to 100.
  virtual int setVolume(int volume) = 0;  // 17

  // `data` and `size` as ParamType says. Unit: `size` in bytes; only texts read it. An MSE player
  // accepts and ignores every type.
  virtual int setParam(const ParamType& type, const void* data, unsigned int size) = 0;  // 18

  // Writes the doubles that ParamType says. `size` must not be null, but is neither read nor
  // written: the caller provides the room. An MSE player refuses every type.
  virtual int getParam(const ParamType& type, void* data, unsigned int* size) = 0;  // 19

  virtual int getTrackCount(const VexaTrackType& type, unsigned int* count) = 0;  // 20

  // `info` points to the record of the requested kind: VexaVideoTrackInfo, VexaAudioTrackInfo or
  // VexaSubtitleTrackInfo, constructed and initialised by the caller.
  virtual int getTrackByIndex(const VexaTrackType& type, int index, void* info) = 0;  // 21
  virtual int selectTrack(const VexaTrackType& type, int index) = 0;                  // 22

  // Index -1: whichever track of the kind is in use. Leaving the shown video track blanks the
  // picture; selecting video again brings the window back.
  virtual int unselectTrack(const VexaTrackType& type, int index) = 0;  // 23

  // The sink for pushed media; null for a URL player. Owned by the player.
  virtual IMseDataSink* attachMSEDataSink() { return nullptr; }  // 24

  // Reserved slots; unused.
  virtual int extensionOperation1() { return -1; }  // 25
  virtual int extensionOperation2() { return -1; }  // 26

  // Binds the player to an opened DRM session. `sessionId` may hold any bytes, but not none. An MSE
  // player always returns -1.
  virtual int setDrmSystem(unsigned int drmSystemId, const std::string& sessionId) = 0;  // 27
};

}  // namespace vexa

#endif  // INTERFACE_MEDIA_PLAYER_H_
