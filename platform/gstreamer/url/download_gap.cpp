#include "platform/gstreamer/url/download_gap.h"

#include <atomic>
#include <memory>

#include "platform/gstreamer/base/gst_ref.h"

namespace vexa_gst {

namespace {

// Of the data that comes in.
struct Input {
  std::atomic<GThread*> thread{nullptr};
  std::atomic<bool> seeks_gap{false};
};

using SharedInput = std::shared_ptr<Input>;

GstPadProbeReturn onSeek(GstPad* /*pad*/, GstPadProbeInfo* info, gpointer data) {
  Input& input = **static_cast<SharedInput*>(data);
  if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_SEEK) {
    // Readers have other threads, and wait for their own seeks.
    input.seeks_gap = g_thread_self() == input.thread;
  }
  return GST_PAD_PROBE_OK;
}

// The element wakes its reader, who looks again, when the end is reported. It is told past the pad,
// which would take no data after that.
void wakeReader(GstPad* pad) {
  const GstRef<GstElement> element(gst_pad_get_parent_element(pad));
  if (element != nullptr) {
    GST_PAD_EVENTFUNC(pad)(pad, GST_OBJECT(element.get()), gst_event_new_eos());
  }
}

// The first segment after a seek comes when the seek is through.
GstPadProbeReturn onSegment(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
  Input& input = **static_cast<SharedInput*>(data);
  if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_SEGMENT) {
    input.thread = g_thread_self();
    if (input.seeks_gap.exchange(false)) {
      wakeReader(pad);
    }
  }
  return GST_PAD_PROBE_OK;
}

void addProbe(GstPad* pad, GstPadProbeType type, GstPadProbeCallback callback,
              const SharedInput& input) {
  gst_pad_add_probe(pad, type, callback, new SharedInput(input),
                    [](gpointer data) { delete static_cast<SharedInput*>(data); });
}

}  // namespace

void watchGaps(GstElement* download_buffer) {
  const GstRef<GstPad> pad(gst_element_get_static_pad(download_buffer, "sink"));
  const auto input = std::make_shared<Input>();
  addProbe(pad.get(), GST_PAD_PROBE_TYPE_EVENT_UPSTREAM, onSeek, input);
  addProbe(pad.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, onSegment, input);
}

}  // namespace vexa_gst
