// What the keys do.
#ifndef APPS_PLAY_CONTROLS_H_
#define APPS_PLAY_CONTROLS_H_

#include <string>

#include "apps/play/host.h"
#include "apps/play/playback.h"
#include "apps/play/views.h"

namespace play {

constexpr char kKeyHelp[] =
    "Keys on a terminal:\n"
    "  space        pause, and play again\n"
    "  left, right  seek 5 seconds back or forth\n"
    "  up, down     seek a minute forth or back\n"
    "  + and -      change the rate\n"
    "  9 and 0      change the volume, m mutes\n"
    "  a            next audio track\n"
    "  t            next subtitles, or none\n"
    "  >            next of the media\n"
    "  q            end\n"
    "  ?            these keys\n";

// Thread: the main thread.
class Controls {
 public:
  // All are borrowed. Unit: `volume` in percent.
  Controls(Host* host, const Playback* playback, View* view, int volume, bool is_muted);

  enum class Request { kNone, kNext, kQuit };
  // Does what the key stands for, but for what only the run can do, which is returned.
  Request onKey(int key);

  // Gives the player the volume; its result.
  int applyVolume();

 private:
  void togglePause();
  void seekBy(double seconds);
  void changeRate(int steps);
  void changeVolume(int percent, bool is_muted);
  void nextAudio();
  void nextSubtitle();

  Host* const host_;
  const Playback* const playback_;
  View* const view_;
  int volume_;
  bool is_muted_;
};

}  // namespace play

#endif  // APPS_PLAY_CONTROLS_H_
