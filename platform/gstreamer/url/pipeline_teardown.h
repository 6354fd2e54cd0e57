// Asynchronous pipeline teardown.
#ifndef PLATFORM_GSTREAMER_URL_PIPELINE_TEARDOWN_H_
#define PLATFORM_GSTREAMER_URL_PIPELINE_TEARDOWN_H_

#include <atomic>
#include <chrono>
#include <memory>

#include "base/mutex.h"
#include "platform/gstreamer/base/gst_ref.h"
#include "platform/gstreamer/url/eos_gate.h"
#include "platform/gstreamer/url/fetch_guard.h"
#include "platform/gstreamer/url/typefind_guard.h"

namespace vexa_gst {

// What may stand in the way of stopping a pipeline: it is still being put together.
//
// Elements of GStreamer 1.22 deadlock or crash when a pipeline is stopped in the very moment at
// which one of them adds another or starts a thread. A pipeline that has been quiet for a moment
// stops safely, even when it waits for a server.
class PipelineActivity : public std::enable_shared_from_this<PipelineActivity> {
 public:
  using Clock = std::chrono::steady_clock;

  // Something was added, started or changed its state. Thread: any.
  void note() { last_ = Clock::now().time_since_epoch(); }

  // The element that fetches the media. Thread: any.
  void setSource(GstElement* source);

  // Lets nothing more come from the source, so that the pipeline can come to rest.
  void holdSource();

  // True when the pipeline has been quiet for long enough and nothing of the source's is under way.
  bool isQuiet() const;

  const std::shared_ptr<EosGate> eos_gate = std::make_shared<EosGate>();
  const std::shared_ptr<TypefindGuard> typefind_guard = std::make_shared<TypefindGuard>();
  const std::shared_ptr<FetchGuard> fetch_guard = std::make_shared<FetchGuard>();

 private:
  Clock::time_point quietFrom() const;
  static GstPadProbeReturn onHeld(GstPad* pad, GstPadProbeInfo* info, gpointer activity);

  std::atomic<bool> is_source_busy_{false};
  vexa::Mutex mutex_;
  GstRef<GstElement> source_ VEXA_GUARDED_BY(mutex_);
  std::atomic<Clock::duration> last_{Clock::duration::zero()};
};

// The end of one pipeline.
class PipelineTeardown : public std::enable_shared_from_this<PipelineTeardown> {
 public:
  // From here on nothing new comes out of `pipeline`'s source. The pipeline's bus, signals and
  // probes must hold what they refer to. `is_loading`: it is still being put together. Returns at
  // once.
  PipelineTeardown(GstRef<GstElement> pipeline, std::shared_ptr<PipelineActivity> activity,
                   bool is_loading);
  PipelineTeardown(const PipelineTeardown&) = delete;
  PipelineTeardown& operator=(const PipelineTeardown&) = delete;

  // Stops and frees the pipeline: before it returns when the pipeline is quiet, else on a thread of
  // its own as soon as it is. One that is still loading is never taken for quiet at once. Once, and
  // with no lock held: it waits for the pipeline's threads.
  void begin();

  // Waits until the pipeline is gone, for a bounded time. Not from one of the pipeline's threads.
  void wait();

 private:
  void finish();
  void run();

  GstRef<GstElement> pipeline_;
  const std::shared_ptr<PipelineActivity> activity_;
  vexa::Mutex mutex_;
  vexa::ConditionVariable gone_;
  bool is_gone_ VEXA_GUARDED_BY(mutex_) = false;
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_PIPELINE_TEARDOWN_H_
