#include "pipeline_disposal.h"

#include <system_error>
#include <thread>
#include <utility>

namespace vexa_gst {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kQuietTime{60};
// A pipeline that never comes to rest is stopped all the same.
constexpr milliseconds kLongestGrowth{1500};
constexpr milliseconds kLongestWait{2000};

}  // namespace

PipelineGrowth::Clock::time_point PipelineGrowth::quietFrom() const {
  return Clock::time_point(last_.load()) + kQuietTime;
}

std::shared_ptr<Disposal> Disposal::begin(GstRef<GstElement> pipeline,
                                          std::shared_ptr<PipelineGrowth> growth) {
  auto disposal = std::make_shared<Disposal>();
  disposal->pipeline_ = std::move(pipeline);
  disposal->growth_ = std::move(growth);
  disposal->growth_->end_gate->close();
  if (PipelineGrowth::Clock::now() >= disposal->growth_->quietFrom()) {
    disposal->finish();
    return disposal;
  }
  try {
    std::thread([disposal] { disposal->run(); }).detach();
  } catch (const std::system_error&) {
    disposal->finish();
  }
  return disposal;
}

void Disposal::run() {
  const auto latest = PipelineGrowth::Clock::now() + kLongestGrowth;
  for (;;) {
    const auto quiet_from = growth_->quietFrom();
    const auto now = PipelineGrowth::Clock::now();
    if (now >= quiet_from || now >= latest) break;
    std::this_thread::sleep_until(quiet_from);
  }
  finish();
}

void Disposal::finish() {
  growth_->typefind_guard->close();
  gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  pipeline_.reset();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    is_gone_ = true;
  }
  gone_.notify_all();
}

void Disposal::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  gone_.wait_for(lock, kLongestWait, [this] { return is_gone_; });
}

}  // namespace vexa_gst
