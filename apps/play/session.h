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
  int Run();

 private:
  enum class Stage { kLoading, kLoaded, kPlaying };

  void Start();
  void Load();
  void Wait();
  void Drain();
  void React(const Event& event);
  void OnState(int state);
  void OnLoaded();
  void OnDrmResult(const Event& event);
  void OnPlaying();
  void CheckDeadlines();
  void OnKey(int key);
  void SeekBy(double seconds);
  void ChangeRate(int steps);
  void NextAudio();
  void NextSubtitle();
  void Finish();
  void TakeSnapshot();
  void AwaitStopped();

  Status Now();
  int PollTimeout() const;
  bool ended() const { return !ending_reason_.empty(); }
  void End(int exit_status, const char* reason);
  // Ends the run with a sentence on standard error.
  void Fail(const std::string& sentence);
  // Tells on standard error that an option had no effect; playback goes on.
  void Expect(int result, const char* what);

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
