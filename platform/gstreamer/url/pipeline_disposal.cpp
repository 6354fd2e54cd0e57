#include "platform/gstreamer/url/pipeline_disposal.h"

#include <system_error>
#include <thread>
#include <utility>

namespace vexa_gst {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kQuietTime{60};
// A pipeline that never comes to rest is stopped all the same.
constexpr milliseconds kLongestGrowth{1500};
constexpr milliseconds kLongestWait{500};
constexpr milliseconds kLookAgain{10};

}  // namespace

bool PipelineGrowth::isQuiet() const { return !is_source_busy_ && Clock::now() >= quietFrom(); }

PipelineGrowth::Clock::time_point PipelineGrowth::quietFrom() const {
  return Clock::time_point(last_.load()) + kQuietTime;
}

void PipelineGrowth::setSource(GstElement* source) {
  std::lock_guard<std::mutex> lock(mutex_);
  source_.reset(GST_ELEMENT(gst_object_ref(source)));
}

// A playlist is read, and further ones are fetched, inside the push of its last bytes.
void PipelineGrowth::holdSource() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (source_ == nullptr) {
    return;
  }
  GstRef<GstPad> pad(gst_element_get_static_pad(source_.get(), "src"));
  source_.reset();
  if (pad == nullptr) {
    return;
  }
  is_source_busy_ = true;
  const GDestroyNotify release = [](gpointer data) {
    delete static_cast<std::shared_ptr<PipelineGrowth>*>(data);
  };
  // A thread that is held here is freed when the pad is stopped with its pipeline.
  for (const GstPadProbeType type :
       {GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, GST_PAD_PROBE_TYPE_IDLE}) {
    gst_pad_add_probe(pad.get(), type, onHeld,
                      new std::shared_ptr<PipelineGrowth>(shared_from_this()), release);
  }
}

GstPadProbeReturn PipelineGrowth::onHeld(GstPad* /*pad*/, GstPadProbeInfo* info, gpointer growth) {
  const auto& shared = *static_cast<std::shared_ptr<PipelineGrowth>*>(growth);
  if (shared->is_source_busy_.exchange(false)) {
    shared->note();
  }
  const bool is_idle = (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_IDLE) != 0;
  return is_idle ? GST_PAD_PROBE_REMOVE : GST_PAD_PROBE_OK;
}

std::shared_ptr<Disposal> Disposal::begin(GstRef<GstElement> pipeline,
                                          std::shared_ptr<PipelineGrowth> growth, bool is_loading) {
  auto disposal = std::make_shared<Disposal>();
  disposal->pipeline_ = std::move(pipeline);
  disposal->growth_ = std::move(growth);
  disposal->growth_->end_gate->close();
  if (is_loading) {
    disposal->growth_->holdSource();
    disposal->growth_->note();
  }
  if (disposal->growth_->isQuiet()) {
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
  while (!growth_->isQuiet() && PipelineGrowth::Clock::now() < latest) {
    std::this_thread::sleep_for(kLookAgain);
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
