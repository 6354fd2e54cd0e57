// A player of the library and its listener, as an object of a page uses them.
#ifndef APPS_BROWSER_PAGE_PAGE_PLAYER_H_
#define APPS_BROWSER_PAGE_PAGE_PLAYER_H_

#include <functional>
#include <memory>
#include <string>

#include "apps/browser/page/document_room.h"
#include "interface/media_player.h"

namespace browser {

// What the listener was notified of. The meaning of the fields is that of the operation's
// parameters, in their order.
struct PlayerEvent {
  enum class Kind {
    kLoaded,
    kFirstFrame,
    kState,         // a: state, b: last state
    kComplete,      //
    kSeekComplete,  // seconds
    kPlayerEvent,   // a: code, b and c: parameters, text
    kError,         // a: error, b: flag
    kVideoSize,     // a: width, b: height
    kDuration,      // seconds
    kDrmInitData,   // a: type, text: the bytes
  };
  Kind kind;
  int a = 0;
  int b = 0;
  int c = 0;
  double seconds = 0;
  std::string text = {};
};

// One life of a player: created, used for one load, destroyed and deleted with this object.
//
// Thread: the page's. The listener's operations run on engine threads and only queue.
class PagePlayer final : private vexa::IMediaPlayerListener {
 public:
  using Receiver = std::function<void(const PlayerEvent&)>;

  // `receiver` runs on the page's thread, and never after this object has ended; it may end it.
  // `room` is borrowed and outlives the player. `id` is the page object's, for the trace.
  PagePlayer(DocumentRoom* room, int id, vexa::VexaLoadType type, Receiver receiver);
  // Stops, destroys and deletes the player.
  ~PagePlayer() override;
  PagePlayer(const PagePlayer&) = delete;
  PagePlayer& operator=(const PagePlayer&) = delete;

  // As the player's; here, because one in sight that pauses before it has played is shown although
  // it has not asked for the video path.
  int play();
  int pause();
  void setWindow(const VexaRect& window);  // Unit: pixels of the 1280x720 plane

  vexa::IMediaPlayer& operator*() const { return *player_; }
  vexa::IMediaPlayer* operator->() const { return player_.get(); }

 private:
  void onLoaded(int id) override;
  void onFirstFrameRendered(int id) override;
  void onPlayStateChanged(int id, vexa::VexaMediaPlayerPlayState state,
                          vexa::VexaMediaPlayerPlayState last) override;
  void onPlayComplete(int id) override;
  void onSeekComplete(int id, double seconds) override;
  void onPlayerEvent(int id, int code, int param1, int param2, const std::string& text) override;
  void onError(int id, int error, int flag, int reserved) override;
  void onVideoSizeChanged(int id, unsigned int width, unsigned int height) override;
  void onDurationChanged(int id, double seconds) override;
  void onDrmInitData(int id, int type, const std::string& data, int reserved) override;

  void updateDisplay();
  void post(PlayerEvent event);
  void deliver(const PlayerEvent& event);

  DocumentRoom* const room_;
  DisplayPath* const display_;
  const int id_;
  const std::shared_ptr<const Receiver> receiver_;
  std::unique_ptr<vexa::IMediaPlayer> player_;
  bool has_played_ = false;
  bool is_prepared_ = false;  // paused, and has not played
  bool is_in_sight_ = false;
  bool is_shown_ = false;                                      // as a paused player
  std::shared_ptr<bool> life_ = std::make_shared<bool>(true);  // of queued events
};

}  // namespace browser

#endif  // APPS_BROWSER_PAGE_PAGE_PLAYER_H_
