// The browser's part: one player with its listener, and the host's side of the display arbiter.
#ifndef APPS_PLAY_HOST_H_
#define APPS_PLAY_HOST_H_

#include <memory>
#include <string>
#include <vector>

#include "apps/play/event.h"
#include "apps/play/mse_feeder.h"
#include "interface/media_player.h"

namespace play {

// One row of the table of tracks.
struct Track {
  int type;  // VexaTrackType
  int index;
  bool selected;
  std::string kind;
  std::string language;
  std::string label;
  int width = 0;  // Unit: display pixels; 0: unknown
  int height = 0;
  int channels = 0;
  bool for_impaired = false;  // audio description, or subtitles for the hard of hearing
};

// Thread: the main thread; the listener's operations run on the engine's and only queue.
class Host final : private vexa::IMediaPlayerListener {
 public:
  // Makes a player whose events go to `queue`. One host at a time: the display arbiter's callback
  // carries no context. `mse`: a player that is fed.
  Host(EventQueue* queue, bool mse);
  ~Host() override;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  vexa::IMediaPlayer& player() { return *player_; }

  // What feeds the player; null when it loads by itself.
  MseFeeder* feeder() const { return feeder_.get(); }

  // Common requests to URL and MSE players. Unit: `rate` in thousandths.
  int play();
  int pause();
  int seek(double seconds);
  int setRate(int rate);
  int setVolume(int percent);

  // Ends the player: destroys and deletes it. No event is queued afterwards.
  void end();

  std::vector<Track> tracks();
  int addSubtitle(const std::string& url);
  int setLoop(int32_t passes);

  // Where playback is, and up to where it is buffered. Unit: seconds; below 0: unknown.
  double position();
  double bufferedEnd();

 private:
  struct Delete {
    void operator()(vexa::IMediaPlayer* player) const;
  };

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

  void describeTrack(Track* track);

  EventQueue* const queue_;  // borrowed
  std::unique_ptr<vexa::IMediaPlayer, Delete> player_;
  std::unique_ptr<MseFeeder> feeder_;
};

}  // namespace play

#endif  // APPS_PLAY_HOST_H_
