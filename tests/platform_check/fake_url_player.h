// The URL player of the platform that was written against the headers alone: a clip of 6 s that has
// no pixels.
#ifndef TESTS_PLATFORM_CHECK_FAKE_URL_PLAYER_H_
#define TESTS_PLATFORM_CHECK_FAKE_URL_PLAYER_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "vexa_media_engine.h"

namespace fake {

constexpr double kDuration = 6;  // Unit: seconds.

// One thread delivers reports and lets time go by; calls change what it does under the mutex.
class Player {
 public:
  Player() : thread_([this] { run(); }) {}

  bool use(const VexaMediaPlayerCallbacks& callbacks);
  bool load(const std::string& url);
  bool start();
  bool pause();
  bool stop();
  bool seek(double milliseconds);
  bool setRate(double rate);
  bool setLoop(int count);
  bool isLoaded();
  double positionNow();

  int selectedAudio() const { return selected_audio_; }
  void selectAudio(int index);

  // The callback in progress ends first, unless it is the caller.
  void end();

 private:
  enum class Phase { kIdle, kLoading, kLoaded, kFinished, kFailed };
  using Clock = std::chrono::steady_clock;
  using Report = std::function<void(const VexaMediaPlayerCallbacks&)>;

  bool beginLoad(const std::string& url);
  void endLoad();
  void onLoaded();
  void onEnd();
  void settle();
  double position() const;
  void setPosition(double seconds);

  // How long until something happens by itself.
  Clock::duration due() const;
  void report(Report one);
  void reportState(int state);
  void reportRate();
  void reportSeek(int count);
  void reportTracks(VexaMediaPlayerTrackType_e type);
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  VexaMediaPlayerCallbacks callbacks_ = {};
  std::deque<Report> reports_;
  Phase phase_ = Phase::kIdle;
  std::string url_;
  int reported_ = 0;
  bool wants_play_ = false, pause_wanted_ = false, runs_ = false, has_ended_ = false;
  bool has_early_rate_ = false;
  int early_seeks_ = 0, passes_ = 1, passes_left_ = 1;
  double rate_ = 1, from_ = 0;
  Clock::time_point since_, loaded_at_;
  std::atomic<int> selected_audio_{0};
  std::thread thread_;  // the last one: it uses the others
};

}  // namespace fake

#endif  // TESTS_PLATFORM_CHECK_FAKE_URL_PLAYER_H_
