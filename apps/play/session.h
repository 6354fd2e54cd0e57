// One run from load to the end: what the options ask for at each stage, keys, and deadlines.
#ifndef APPS_PLAY_SESSION_H_
#define APPS_PLAY_SESSION_H_

#include <memory>
#include <optional>
#include <string>

#include "apps/play/drm_page.h"
#include "apps/play/event.h"
#include "apps/play/host.h"
#include "apps/play/options.h"
#include "apps/play/terminal.h"
#include "apps/play/views.h"

namespace play {

// Thread: the main thread.
class Session {
 public:
  // `stop_fd`: readable when the run is asked to end. All are borrowed.
  Session(const Options& options, View* view, std::FILE* out, int stop_fd);

  // Plays and answers the program's exit status.
  int run();

 private:
  enum class Stage { kLoading, kLoaded, kPlaying };

  void start();
  void load();
  void wait();
  void drain();
  void react(const Event& event);
  void onState(int state);
  void onLoaded();
  void onDrmResult(const Event& event);
  void onPlaying();
  void checkDeadlines();
  void onKey(int key);
  void seekBy(double seconds);
  void changeRate(int steps);
  void nextAudio();
  void nextSubtitle();
  void finish();
  void takeSnapshot();
  void awaitStopped();

  Status now();
  int pollTimeout() const;
  bool ended() const { return !ending_reason_.empty(); }
  void end(int exit_status, const char* reason);
  // Ends the run with a sentence on standard error.
  void fail(const std::string& sentence);
  // Tells on standard error that an option had no effect; playback goes on.
  void expect(int result, const char* what);

  const Options& options_;
  View* const view_;
  std::FILE* const out_;
  const int stop_fd_;
  EventQueue queue_;
  Host host_;
  std::unique_ptr<DrmPage> page_;  // null without --drm
  bool load_asked_ = false;
  Terminal terminal_;

  Stage stage_ = Stage::kLoading;
  int state_ = 0;
  double duration_ = -1;
  int rate_ = 1000;
  bool rate_pending_ = false;  // applied when the seek of the options has ended
  Clock::time_point load_time_;
  std::optional<Clock::time_point> stop_time_;
  std::optional<Clock::time_point> refusal_time_;  // of play
  double last_position_ = -1;
  Clock::time_point last_progress_;

  std::string ending_reason_;
  int exit_status_ = 0;
};

}  // namespace play

#endif  // APPS_PLAY_SESSION_H_
