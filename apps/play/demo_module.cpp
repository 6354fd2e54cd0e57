#include "apps/play/demo_module.h"

#include <chrono>
#include <cstdio>

#include "log/module_log.h"

namespace play {
namespace {

constexpr char kModule[] = "vexa_demo";

void tick(int count) {
  vexa_log_print(VEXA_MODULE_LOG_ENTER, kModule, __FILE__, __func__, __LINE__, nullptr, nullptr);
  vexa_log_print(VEXA_MODULE_LOG_INT, kModule, __FILE__, __func__, __LINE__, "count", &count);
  vexa_log(kModule, __FILE__, __func__, __LINE__, "%d seconds under way\n", count);
  vexa_log_print(VEXA_MODULE_LOG_LEAVE, kModule, __FILE__, __func__, __LINE__, nullptr, nullptr);
}

}  // namespace

DemoModule::DemoModule() {
  setvbuf(stdout, nullptr, _IOLBF, 0);  // a pipe sees each line as it comes
  vexa_log_initialize(1);
  thread_ = std::thread([this] { run(); });
}

DemoModule::~DemoModule() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
  }
  condition_.notify_one();
  thread_.join();
}

void DemoModule::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (int count = 1;
       !condition_.wait_for(lock, std::chrono::seconds(1), [this] { return ended_; }); ++count) {
    tick(count);
  }
}

}  // namespace play
