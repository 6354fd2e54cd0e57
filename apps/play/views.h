// How a run is shown.
#ifndef APPS_PLAY_VIEWS_H_
#define APPS_PLAY_VIEWS_H_

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/play/event.h"
#include "apps/play/host.h"

namespace play {

// What is known about playback at one moment. Unit: seconds; below 0: unknown.
struct Status {
  int state = 0;
  double position = -1;
  double duration = -1;
  double buffered_end = -1;  // asked for by views that need it
  int rate = 1000;           // Unit: thousandths
};

// How a run ended.
struct Ending {
  int exit_status = 0;
  const char* reason = "";  // "completed", "asked" or "error"
};

// Thread: the main thread.
class View {
 public:
  virtual ~View() = default;

  virtual void show(const Event& event, const Status& status) = 0;
  virtual void showTracks(const std::vector<Track>& tracks) = 0;
  virtual void showEnding(const Ending& /*ending*/, const Status& /*status*/) {}

  // Called a few times a second by a run that has a live view.
  virtual void tick(const Status& /*status*/) {}
  virtual bool live() const { return false; }
};

// Lines for a person, objects for a script, one line that stays. `out` is borrowed.
std::unique_ptr<View> makePlainView(std::FILE* out, Clock::time_point start);
std::unique_ptr<View> makeJsonView(std::FILE* out, Clock::time_point start);
std::unique_ptr<View> makeLiveView(std::FILE* out);

// The table of tracks with a heading, as lines.
std::string trackTable(const std::vector<Track>& tracks);

}  // namespace play

#endif  // APPS_PLAY_VIEWS_H_
