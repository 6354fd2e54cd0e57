// One player of the MSE engine, fed from a file the way the browser does it.
#ifndef APPS_PLATFORM_CHECK_MSE_CLIENT_H_
#define APPS_PLATFORM_CHECK_MSE_CLIENT_H_

#include <string>
#include <vector>

#include "apps/platform_check/harness.h"
#include "vexa_mse_engine.h"

namespace check {

constexpr uint64_t kFrameTime = 40000000;  // Unit: nanoseconds.
constexpr std::size_t kFirstFrames = 30;   // more than a second

// The record that brings a player's callbacks to `reports`.
VexaMsePlayerCallbacks mseCallbacksTo(Reports* reports);

// What goes wrong here ends the rule. Never destroyed by itself: a rule ends with its process.
class MsePlayer {
 public:
  explicit MsePlayer(const Options& options,
                     std::function<void(const Report&)> on_report = nullptr);

  VexaMsePlayerHandle handle() const { return handle_; }
  Reports& reports() { return reports_; }

  // The frames of the file, and again from its first one after the last, as times go on.
  int append(std::size_t index);
  VexaMseFrame record(const void* bytes, std::size_t index) const;
  const std::string& bytes(std::size_t index) const { return frames_[index % frames_.size()]; }
  std::size_t frameCount() const { return frames_.size(); }

  // Appends frames and comes again with those that find the queue full.
  void feed(std::size_t from, std::size_t until);
  // Appends frames from `from` on until one is refused, and returns its place.
  std::size_t fill(std::size_t from);
  void describe();
  void start();
  void play();
  double position();

 protected:
  struct Unregistered {};
  MsePlayer(const Options& options, Unregistered);
  void use(const VexaMsePlayerCallbacks& callbacks);

 private:
  std::vector<std::string> frames_;
  Reports& reports_ = *new Reports;  // never destroyed: callbacks may come to the very end
  VexaMsePlayerHandle handle_ = nullptr;
};

}  // namespace check

#endif  // APPS_PLATFORM_CHECK_MSE_CLIENT_H_
