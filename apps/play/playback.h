// What the events have shown of a playback so far.
#ifndef APPS_PLAY_PLAYBACK_H_
#define APPS_PLAY_PLAYBACK_H_

namespace play {

struct Playback {
  int state = 0;         // VexaMediaPlayerPlayState
  double duration = -1;  // Unit: seconds; below 0: unknown
  int rate = 1000;       // Unit: thousandths
  bool is_protected = false;
};

}  // namespace play

#endif  // APPS_PLAY_PLAYBACK_H_
