// The end of pipelines.
#ifndef PLATFORM_GSTREAMER_URL_PIPELINE_TEARDOWN_H_
#define PLATFORM_GSTREAMER_URL_PIPELINE_TEARDOWN_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/gstreamer/base/gst_ref.h"
#include "platform/gstreamer/url/eos_gate.h"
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

 private:
  Clock::time_point quietFrom() const;
  static GstPadProbeReturn onHeld(GstPad* pad, GstPadProbeInfo* info, gpointer activity);

  std::atomic<bool> is_source_busy_{false};
  std::mutex mutex_;
  GstRef<GstElement> source_;
  std::atomic<Clock::duration> last_{Clock::duration::zero()};
};

// A pipeline on its way out.
class PipelineTeardown {
 public:
  // Stops and frees `pipeline`: at once when it is quiet, else on a thread of its own as soon as it
  // is. One that is still loading is never taken for quiet at once. The pipeline's bus, signals and
  // probes must hold what they refer to.
  static std::shared_ptr<PipelineTeardown> begin(GstRef<GstElement> pipeline,
                                                 std::shared_ptr<PipelineActivity> activity,
                                                 bool is_loading);

  // Waits until the pipeline is gone, for a bounded time. Not from one of the pipeline's threads.
  void wait();

 private:
  void finish();
  void run();

  GstRef<GstElement> pipeline_;
  std::shared_ptr<PipelineActivity> activity_;
  std::mutex mutex_;
  std::condition_variable gone_;
  bool is_gone_ = false;
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_PIPELINE_TEARDOWN_H_
