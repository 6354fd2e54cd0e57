#include "platform/gstreamer/url/external_subtitle.h"

#include <utility>

namespace vexa_gst {

namespace {
// A file of subtitles for a day; more is a mistake or an attack.
constexpr std::size_t kMaxCues = 50000;
constexpr std::size_t kMaxBytes = std::size_t{4} * 1024 * 1024;
}  // namespace

ExternalSubtitle::ExternalSubtitle(const std::string& uri, const HttpSettings& settings,
                                   std::function<void(Cues)> done)
    : done_(std::move(done)) {
  GstElement* source = gst_element_make_from_uri(GST_URI_SRC, uri.c_str(), nullptr, nullptr);
  if (source == nullptr) {
    return;
  }
  applyHttpSettings(source, settings);
  fetch_guard_.watchSource(source);
  GstElement* parser = gst_element_factory_make("subparse", nullptr);
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  pipeline_.reset(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr))));
  GstBin* bin = GST_BIN(pipeline_.get());
  gst_bin_add(bin, source);
  if (parser != nullptr) {
    gst_bin_add(bin, parser);
  }
  if (sink != nullptr) {
    gst_bin_add(bin, sink);
  }
  if (parser == nullptr || sink == nullptr) {
    return;
  }
  g_object_set(sink, "sync", FALSE, nullptr);
  if (gst_element_link_many(source, parser, sink, nullptr) == FALSE) {
    return;
  }
  GstRef<GstPad> input(gst_element_get_static_pad(parser, "sink"));
  gst_pad_add_probe(input.get(), GST_PAD_PROBE_TYPE_BUFFER, onInput, this, nullptr);
  GstRef<GstPad> pad(gst_element_get_static_pad(sink, "sink"));
  gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, onBuffer, this, nullptr);
  GstRef<GstBus> bus(gst_element_get_bus(pipeline_.get()));
  gst_bus_set_sync_handler(bus.get(), onMessage, this, nullptr);
  gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
}

ExternalSubtitle::~ExternalSubtitle() {
  if (pipeline_ == nullptr) {
    return;
  }
  fetch_guard_.close();
  gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  GstRef<GstBus> bus(gst_element_get_bus(pipeline_.get()));
  gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
}

// The parser keeps a line until it ends, whatever its length. What is too much ends the file.
GstPadProbeReturn ExternalSubtitle::onInput(GstPad* /*pad*/, GstPadProbeInfo* info, gpointer self) {
  auto* subtitle = static_cast<ExternalSubtitle*>(self);
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  subtitle->received_ += gst_buffer_get_size(buffer);
  if (subtitle->received_ <= kMaxBytes) {
    return GST_PAD_PROBE_OK;
  }
  gst_buffer_unref(buffer);
  GST_PAD_PROBE_INFO_FLOW_RETURN(info) = GST_FLOW_EOS;
  return GST_PAD_PROBE_HANDLED;
}

GstPadProbeReturn ExternalSubtitle::onBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer self) {
  auto* subtitle = static_cast<ExternalSubtitle*>(self);
  Cue cue;
  if (!readCue(pad, GST_PAD_PROBE_INFO_BUFFER(info), &cue)) {
    return GST_PAD_PROBE_OK;
  }
  const vexa::MutexLock lock(subtitle->mutex_);
  if (subtitle->cues_.size() < kMaxCues) {
    subtitle->cues_.push_back(std::move(cue));
  }
  return GST_PAD_PROBE_OK;
}

GstBusSyncReply ExternalSubtitle::onMessage(GstBus* /*bus*/, GstMessage* message, gpointer self) {
  auto* subtitle = static_cast<ExternalSubtitle*>(self);
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
    Cues cues;
    {
      const vexa::MutexLock lock(subtitle->mutex_);
      cues = std::make_shared<const std::vector<Cue>>(std::move(subtitle->cues_));
      subtitle->cues_.clear();
    }
    subtitle->done_(std::move(cues));
  }
  gst_message_unref(message);
  return GST_BUS_DROP;
}

}  // namespace vexa_gst
