#include "platform/gstreamer/url/eos_gate.h"

namespace vexa_gst {

void EosGate::watch(const std::shared_ptr<EosGate>& gate, GstElement* source) {
  g_signal_connect_data(
      source, "pad-added", G_CALLBACK(onPadAdded), new std::shared_ptr<EosGate>(gate),
      [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<EosGate>*>(data); },
      static_cast<GConnectFlags>(0));
}

void EosGate::open() {
  std::vector<std::pair<GstRef<GstPad>, gulong>> held;
  {
    const vexa::MutexLock lock(mutex_);
    is_open_ = true;
    holds_since_.reset();
    held.swap(held_);
  }
  for (const auto& probe : held) {
    gst_pad_remove_probe(probe.first.get(), probe.second);
  }
}

void EosGate::close() {
  const vexa::MutexLock lock(mutex_);
  is_closed_ = true;
}

std::optional<EosGate::Clock::time_point> EosGate::holdsSince() {
  const vexa::MutexLock lock(mutex_);
  return holds_since_;
}

void EosGate::onPadAdded(GstElement* /*source*/, GstPad* pad, gpointer gate) {
  if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) {
    return;
  }
  constexpr auto kEvents =
      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BLOCK | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM);
  const auto& shared = *static_cast<std::shared_ptr<EosGate>*>(gate);
  gst_pad_add_probe(pad, kEvents, onEvent, new std::shared_ptr<EosGate>(shared),
                    [](gpointer data) { delete static_cast<std::shared_ptr<EosGate>*>(data); });
}

GstPadProbeReturn EosGate::onEvent(GstPad* pad, GstPadProbeInfo* info, gpointer gate) {
  const auto& shared = *static_cast<std::shared_ptr<EosGate>*>(gate);
  const vexa::MutexLock lock(shared->mutex_);
  if (shared->is_open_) {
    return GST_PAD_PROBE_REMOVE;
  }
  GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
  if (GST_EVENT_TYPE(event) != GST_EVENT_EOS) {
    return GST_PAD_PROBE_PASS;
  }
  if (shared->is_closed_) {
    return GST_PAD_PROBE_DROP;
  }
  if (!shared->holds_since_) {
    shared->holds_since_ = Clock::now();
  }
  shared->held_.emplace_back(GST_PAD(gst_object_ref(pad)), GST_PAD_PROBE_INFO_ID(info));
  return GST_PAD_PROBE_OK;  // which blocks until the probe is removed
}

}  // namespace vexa_gst
