// A module of the browser stack, as the module log sees it: something to switch on and off.
#ifndef APPS_PLAY_DEMO_MODULE_H_
#define APPS_PLAY_DEMO_MODULE_H_

#include <condition_variable>
#include <mutex>
#include <thread>

namespace play {

// Logs under the name "vexa_demo" once a second while it lives, and lets the control tool in:
//   vexa-logctl set vexa_demo 2
class DemoModule {
 public:
  DemoModule();
  ~DemoModule();
  DemoModule(const DemoModule&) = delete;
  DemoModule& operator=(const DemoModule&) = delete;

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable condition_;
  bool ended_ = false;
  std::thread thread_;
};

}  // namespace play

#endif  // APPS_PLAY_DEMO_MODULE_H_
