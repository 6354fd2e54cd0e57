// One run from load to the end: what the options request at each stage, keys, and deadlines.
#ifndef APPS_PLAY_SESSION_H_
#define APPS_PLAY_SESSION_H_

#include <memory>
#include <optional>
#include <string>

#include "apps/play/controls.h"
#include "apps/play/drm_page.h"
#include "apps/play/event.h"
#include "apps/play/host.h"
#include "apps/play/options.h"
#include "apps/play/output.h"
#include "apps/play/playback.h"
#include "apps/play/terminal.h"
#include "apps/play/views.h"

namespace play {

// Thread: the main thread.
class Session {
 public:
  // `stop_fd`: readable when the run is to end. All are borrowed.
  Session(const Options& options, const Media& media, View* view, const Output* output,
          int stop_fd);

  // Plays. Once.
  Ending run();

 private:
  enum class Stage { kLoading, kLoaded, kPlaying };

  void start();
  void load();
  void wait();
  void checkOutput();
  void drain();
  void note(const Event& event);
  void react(const Event& event);
  void onLoaded();
  void onDrmResult(const Event& event);
  void onPlaying();
  void checkDeadlines();
  void checkProgress(double position);
  void onKey(int key);
  void finish();
  void takeSnapshot();
  void awaitStopped();

  Status now();
  int pollTimeout() const;
  bool ended() const { return ending_.has_value(); }
  void end(const Ending& ending);
  // Ends the run with a sentence on standard error.
  void fail(const std::string& sentence);
  // Says on standard error that an option has no effect; playback goes on.
  void expect(int result, const char* option);
  void warnIfBeyond(const char* option, double seconds);

  const Options& options_;
  const Media& media_;
  View* const view_;
  const Output* const output_;
  const int stop_fd_;
  EventQueue queue_;
  Host host_;
  std::unique_ptr<DrmPage> page_;  // null without --drm
  Terminal terminal_;
  Playback playback_;
  Controls controls_;

  Stage stage_ = Stage::kLoading;
  bool load_requested_ = false;
  bool rate_pending_ = false;  // applied when the seek of the options has ended
  Clock::time_point load_time_;
  std::optional<Clock::time_point> stop_time_;
  std::optional<Clock::time_point> refusal_time_;  // of play
  double last_position_ = -1;
  Clock::time_point last_progress_;
  std::optional<Ending> ending_;
};

}  // namespace play

#endif  // APPS_PLAY_SESSION_H_
