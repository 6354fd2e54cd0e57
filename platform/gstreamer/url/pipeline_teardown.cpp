#include "platform/gstreamer/url/pipeline_teardown.h"

#include <system_error>
#include <thread>
#include <utility>

namespace vexa_gst {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kQuietTime{60};
// A pipeline that never comes to rest is stopped all the same.
constexpr milliseconds kQuietTimeout{1500};
constexpr milliseconds kWaitTimeout{500};
constexpr milliseconds kLookAgain{10};

}  // namespace

bool PipelineActivity::isQuiet() const { return !is_source_busy_ && Clock::now() >= quietFrom(); }

PipelineActivity::Clock::time_point PipelineActivity::quietFrom() const {
  return Clock::time_point(last_.load()) + kQuietTime;
}

void PipelineActivity::setSource(GstElement* source) {
  const vexa::MutexLock lock(mutex_);
  source_.reset(GST_ELEMENT(gst_object_ref(source)));
}

// A playlist is read, and further ones are fetched, inside the push of its last bytes.
void PipelineActivity::holdSource() {
  const vexa::MutexLock lock(mutex_);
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
    delete static_cast<std::shared_ptr<PipelineActivity>*>(data);
  };
  // A thread that is held here is freed when the pad is stopped with its pipeline.
  for (const GstPadProbeType type :
       {GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, GST_PAD_PROBE_TYPE_IDLE}) {
    gst_pad_add_probe(pad.get(), type, onHeld,
                      new std::shared_ptr<PipelineActivity>(shared_from_this()), release);
  }
}

GstPadProbeReturn PipelineActivity::onHeld(GstPad* /*pad*/, GstPadProbeInfo* info,
                                           gpointer activity) {
  const auto& shared = *static_cast<std::shared_ptr<PipelineActivity>*>(activity);
  if (shared->is_source_busy_.exchange(false)) {
    shared->note();
  }
  const bool is_idle = (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_IDLE) != 0;
  return is_idle ? GST_PAD_PROBE_REMOVE : GST_PAD_PROBE_OK;
}

PipelineTeardown::PipelineTeardown(GstRef<GstElement> pipeline,
                                   std::shared_ptr<PipelineActivity> activity, bool is_loading)
    : pipeline_(std::move(pipeline)), activity_(std::move(activity)) {
  activity_->eos_gate->close();
  activity_->fetch_guard->close();
  if (is_loading) {
    activity_->holdSource();
    activity_->note();
  }
}

void PipelineTeardown::begin() {
  if (activity_->isQuiet()) {
    finish();
    return;
  }
  try {
    std::thread([self = shared_from_this()] { self->run(); }).detach();
  } catch (const std::system_error&) {
    finish();
  }
}

void PipelineTeardown::run() {
  const auto latest = PipelineActivity::Clock::now() + kQuietTimeout;
  while (!activity_->isQuiet() && PipelineActivity::Clock::now() < latest) {
    std::this_thread::sleep_for(kLookAgain);
  }
  finish();
}

void PipelineTeardown::finish() {
  activity_->typefind_guard->close();
  gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  pipeline_.reset();
  {
    const vexa::MutexLock lock(mutex_);
    is_gone_ = true;
  }
  gone_.notify_all();
}

void PipelineTeardown::wait() {
  const auto deadline = PipelineActivity::Clock::now() + kWaitTimeout;
  const vexa::MutexLock lock(mutex_);
  while (!is_gone_ && gone_.waitUntil(mutex_, deadline)) {
  }
}

}  // namespace vexa_gst
