// What the television's video path shows: the tuner or a player.
#ifndef APPS_BROWSER_PAGE_DISPLAY_PATH_H_
#define APPS_BROWSER_PAGE_DISPLAY_PATH_H_

#include <functional>
#include <string>

#include "display_source/display_source_msg.h"
#include "interface/media_types.h"

namespace browser {

// The host's end of the arbiter: it follows every request, and knows the tuner's picture.
//
// Thread: the page's, which is the library's media thread, too.
class DisplayPath {
 public:
  // Reads the players' screen, as `vexa_screen_read`; null where a platform has none.
  using ReadScreen = std::function<int(unsigned char*, unsigned int*, VexaRect*)>;

  // Becomes the host of the process's arbiter; only one may be.
  explicit DisplayPath(ReadScreen read_screen);
  ~DisplayPath();
  DisplayPath(const DisplayPath&) = delete;
  DisplayPath& operator=(const DisplayPath&) = delete;

  // True while the tuner feeds the video path.
  bool showsTuner() const {
    return source_ == DTV && mse_players_ == 0 && (paused_players_ == 0 || is_tuner_presented_);
  }

  // Asks the arbiter for the tuner. False when a player plays.
  bool requestTuner();

  // A player of pushed media takes no part in the arbitration: it is shown while there is one.
  void addMsePlayer() { ++mse_players_; }
  void removeMsePlayer() { --mse_players_; }

  // One in sight that is paused before it has played has not asked for the path yet: it is shown
  // unless a page presents the tuner.
  void addPausedPlayer() { ++paused_players_; }
  void removePausedPlayer() { --paused_players_; }
  void presentTuner(bool on) { is_tuner_presented_ = on; }

  // Where the tuner's picture lies on the screen, and which channel it is: 0 to 7, -1 for black.
  void placeTuner(const VexaRect& rect, int channel);

  // The channel that was placed last, black or not.
  int tunedChannel() const { return tuned_channel_; }

  // As `vexa_screen_read`, for the whole path. `serial` is of this function's own counting.
  int read(unsigned char* rgba, unsigned int* serial, VexaRect* changed);

 private:
  static VEXA_ERR onSwitch(vexaDisplayerSource source);
  int readTuner(unsigned char* rgba, unsigned int* serial, VexaRect* changed);

  static DisplayPath* host_;

  const ReadScreen read_screen_;
  vexaDisplayerSource source_ = DTV;
  int mse_players_ = 0;
  int paused_players_ = 0;
  bool is_tuner_presented_ = false;
  VexaRect tuner_rect_{0, 0, 1280, 720};
  int channel_ = 0;
  int tuned_channel_ = 0;
  unsigned int tuner_serial_ = 1;  // of the place and the channel
};

}  // namespace browser

#endif  // APPS_BROWSER_PAGE_DISPLAY_PATH_H_
