// How a run is shown.
#ifndef APPS_PLAY_VIEWS_H_
#define APPS_PLAY_VIEWS_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/play/event.h"
#include "apps/play/host.h"
#include "apps/play/output.h"

namespace play {

// What is known about playback at one moment. Unit: seconds; below 0: unknown.
struct Status {
  int state = 0;
  double position = -1;
  double duration = -1;
  double buffered_end = -1;  // filled for live views
  int rate = 1000;           // Unit: thousandths
};

// How a run ended.
struct Ending {
  int exit_status = 0;
  const char* reason = "";  // "completed", "asked", "interrupted" or "error"
  bool is_last = false;     // no further media is played
};

// Thread: the main thread.
class View {
 public:
  virtual ~View() = default;

  // Before each of several media.
  virtual void showMedia(const std::string& url) = 0;
  virtual void show(const Event& event, const Status& status) = 0;
  virtual void showTracks(const std::vector<Track>& tracks) = 0;
  virtual void showEnding(const Ending& /*ending*/, const Status& /*status*/) {}

  // A word on what a key has done.
  virtual void note(const std::string& /*text*/) {}

  // Called a few times a second by a run that has a live view.
  virtual void tick(const Status& /*status*/) {}
  virtual bool live() const { return false; }
};

// Lines for a person, objects for a script, one line that stays. `out` is borrowed.
std::unique_ptr<View> makePlainView(Output* out, Clock::time_point start);
std::unique_ptr<View> makeJsonView(Output* out, Clock::time_point start);
std::unique_ptr<View> makeLiveView(Output* out);

// The table of tracks with a heading, as lines.
std::string trackTable(const std::vector<Track>& tracks);

}  // namespace play

#endif  // APPS_PLAY_VIEWS_H_
