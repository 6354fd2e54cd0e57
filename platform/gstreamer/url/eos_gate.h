// Keeps the end of short streams back until playback is set up.
#ifndef PLATFORM_GSTREAMER_URL_EOS_GATE_H_
#define PLATFORM_GSTREAMER_URL_EOS_GATE_H_

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/mutex.h"
#include "platform/gstreamer/base/gst_ref.h"

namespace vexa_gst {

// decodebin3 of GStreamer 1.22 takes a stream apart that ends before all of its siblings have been
// connected, and then loses the end of the others or crashes in its teardown. That happens with
// truncated files, whose streams end within milliseconds. So each stream's end-of-stream event is
// held where it leaves the source until the gate is opened.
//
// Threads: any; only a streaming thread that brings an end waits in the gate.
class EosGate {
 public:
  using Clock = std::chrono::steady_clock;

  // Watches the streams that `source` (a urisourcebin) gives out from now on.
  static void watch(const std::shared_ptr<EosGate>& gate, GstElement* source);

  // Lets all ends pass, those that wait and those to come.
  void open();

  // The pipeline is about to be stopped. Ends that wait are abandoned with it, later ones vanish:
  // elements push some from the very thread that stops them.
  void close();

  // Since when an end has been waiting.
  std::optional<Clock::time_point> holdsSince();

 private:
  static void onPadAdded(GstElement* source, GstPad* pad, gpointer gate);
  static GstPadProbeReturn onEvent(GstPad* pad, GstPadProbeInfo* info, gpointer gate);

  vexa::Mutex mutex_;
  bool is_open_ VEXA_GUARDED_BY(mutex_) = false;
  bool is_closed_ VEXA_GUARDED_BY(mutex_) = false;
  std::optional<Clock::time_point> holds_since_ VEXA_GUARDED_BY(mutex_);
  std::vector<std::pair<GstRef<GstPad>, gulong>> held_ VEXA_GUARDED_BY(mutex_);
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_EOS_GATE_H_
