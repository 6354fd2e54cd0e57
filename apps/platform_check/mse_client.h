// One player of the MSE engine, fed from files the way the browser does it.
#ifndef APPS_PLATFORM_CHECK_MSE_CLIENT_H_
#define APPS_PLATFORM_CHECK_MSE_CLIENT_H_

#include <string>
#include <vector>

#include "apps/platform_check/harness.h"
#include "vexa_mse_engine.h"

namespace check {

constexpr uint64_t kFrameTime = 40000000;  // of video. Unit: nanoseconds.
constexpr std::size_t kFirstFrames = 30;   // more than a second

// The record that brings a player's callbacks to `reports`.
VexaMsePlayerCallbacks mseCallbacksTo(Reports* reports);

// The frames of one kind of a player: those of a file, and again from its first one after the last,
// as times go on. What goes wrong here ends the rule.
class MseFeed {
 public:
  // `frame_time`: how long one frame lasts. Unit: nanoseconds.
  MseFeed(VexaMseFrameType_e type, std::vector<std::string> frames, double frame_time);

  void setPlayer(VexaMsePlayerHandle player) { player_ = player; }

  int append(std::size_t index);
  VexaMseFrame record(const void* bytes, std::size_t index) const;
  const std::string& bytes(std::size_t index) const { return frames_[index % frames_.size()]; }
  std::size_t count() const { return frames_.size(); }

  // Of the first frame that begins at `seconds` or after.
  std::size_t indexAt(double seconds) const;

  // Appends frames and comes again with those that find the queue full.
  void feed(std::size_t from, std::size_t until);
  void feedTime(double from, double until) { feed(indexAt(from), indexAt(until)); }
  // Appends frames from `from` on until one is refused, and returns its place.
  std::size_t fill(std::size_t from);

 private:
  VexaMsePlayerHandle player_ = nullptr;
  VexaMseFrameType_e type_;
  std::vector<std::string> frames_;
  double frame_time_;
};

// What goes wrong here ends the rule. Never destroyed by itself: a rule ends with its process.
class MsePlayer {
 public:
  explicit MsePlayer(const Options& options,
                     std::function<void(const Report&)> on_report = nullptr);

  VexaMsePlayerHandle handle() const { return handle_; }
  Reports& reports() { return reports_; }
  MseFeed& video() { return video_; }

  // Of the video.
  int append(std::size_t index) { return video_.append(index); }
  VexaMseFrame record(const void* bytes, std::size_t index) const {
    return video_.record(bytes, index);
  }
  const std::string& bytes(std::size_t index) const { return video_.bytes(index); }
  std::size_t frameCount() const { return video_.count(); }
  void feed(std::size_t from, std::size_t until) { video_.feed(from, until); }
  std::size_t fill(std::size_t from) { return video_.fill(from); }
  void describe();

  void start();
  void play();
  void pause();
  double position();

 protected:
  struct Unregistered {};
  MsePlayer(const Options& options, Unregistered);
  void use(const VexaMsePlayerCallbacks& callbacks);

 private:
  MseFeed video_;
  Reports& reports_ = *new Reports;  // never destroyed: callbacks may come to the very end
  VexaMsePlayerHandle handle_ = nullptr;
};

}  // namespace check

#endif  // APPS_PLATFORM_CHECK_MSE_CLIENT_H_
