#include "platform/gstreamer/url/vtt_parser.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/gstreamer/base/gst_ref.h"

namespace {

using vexa_gst::GstRef;

constexpr char kInput[] = "application/x-subtitle-unknown";
constexpr char kOutput[] = "text/x-raw, format=(string)pango-markup";

// More than a cue has.
constexpr std::size_t kMaxBlock = 65536;

struct VexaVttParser {
  GstElement parent;
  GstPad* output;  // owned by the element
};

struct VexaVttParserClass {
  GstElementClass parent;
};

G_DEFINE_TYPE(VexaVttParser, vexa_vtt_parser, GST_TYPE_ELEMENT)

GstPad* outputOf(gpointer instance) { return static_cast<VexaVttParser*>(instance)->output; }

// A list of `name:value`, which may be empty.
bool areSettings(std::string_view line) {
  while (!line.empty()) {
    const std::string_view setting = line.substr(0, line.find(' '));
    const std::size_t colon = setting.find(':');
    if (!setting.empty() && (colon == 0 || colon == std::string_view::npos)) {
      return false;
    }
    line.remove_prefix(std::min(line.size(), setting.size() + 1));
  }
  return true;
}

GstFlowReturn onBuffer(GstPad* /*pad*/, GstObject* parent, GstBuffer* raw) {
  const GstRef<GstBuffer> block(raw);
  std::string text;
  GstMapInfo map;
  if (gst_buffer_map(raw, &map, GST_MAP_READ) == TRUE) {
    text = vexa_gst::vttText({reinterpret_cast<const char*>(map.data), map.size});
    gst_buffer_unmap(raw, &map);
  }
  if (text.empty()) {
    // The other streams don't wait for a cue that isn't there.
    if (GST_BUFFER_PTS_IS_VALID(raw)) {
      gst_pad_push_event(outputOf(parent),
                         gst_event_new_gap(GST_BUFFER_PTS(raw), GST_BUFFER_DURATION(raw)));
    }
    return GST_FLOW_OK;
  }
  GstBuffer* const cue = gst_buffer_new_memdup(text.data(), text.size());
  gst_buffer_copy_into(cue, raw, GST_BUFFER_COPY_TIMESTAMPS, 0, static_cast<gsize>(-1));
  return gst_pad_push(outputOf(parent), cue);
}

gboolean onEvent(GstPad* pad, GstObject* parent, GstEvent* event) {
  if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS) {
    return gst_pad_event_default(pad, parent, event);
  }
  gst_event_unref(event);
  const GstRef<GstCaps> caps(gst_caps_from_string(kOutput));
  return gst_pad_push_event(outputOf(parent), gst_event_new_caps(caps.get()));
}

void vexa_vtt_parser_init(VexaVttParser* parser) {
  GstElementClass* const type = GST_ELEMENT_GET_CLASS(parser);
  GstPad* const input =
      gst_pad_new_from_template(gst_element_class_get_pad_template(type, "sink"), "sink");
  gst_pad_set_chain_function(input, onBuffer);
  gst_pad_set_event_function(input, onEvent);
  gst_element_add_pad(GST_ELEMENT(parser), input);
  parser->output =
      gst_pad_new_from_template(gst_element_class_get_pad_template(type, "src"), "src");
  gst_pad_use_fixed_caps(parser->output);
  gst_element_add_pad(GST_ELEMENT(parser), parser->output);
}

void addTemplate(GstElementClass* type, const char* name, GstPadDirection direction,
                 const char* media) {
  const GstRef<GstCaps> caps(gst_caps_from_string(media));
  gst_element_class_add_pad_template(
      type, gst_pad_template_new(name, direction, GST_PAD_ALWAYS, caps.get()));
}

void vexa_vtt_parser_class_init(VexaVttParserClass* type) {
  GstElementClass* const element = GST_ELEMENT_CLASS(type);
  gst_element_class_set_static_metadata(element, "WebVTT block parser", "Codec/Parser/Subtitle",
                                        "Turns WebVTT blocks into text cues",
                                        "The adaptor's developers");
  addTemplate(element, "sink", GST_PAD_SINK, kInput);
  addTemplate(element, "src", GST_PAD_SRC, kOutput);
}

}  // namespace

namespace vexa_gst {

std::string_view vttText(std::string_view block) {
  while (!block.empty() && block.back() == '\0') {
    block.remove_suffix(1);
  }
  const bool is_text =
      block.size() <= kMaxBlock && block.find('\0') == std::string_view::npos &&
      g_utf8_validate(block.data(), static_cast<gssize>(block.size()), nullptr) == TRUE;
  if (!is_text) {
    return {};
  }
  const std::size_t settings = block.find('\n');
  const std::size_t text =
      settings == std::string_view::npos ? settings : block.find('\n', settings + 1);
  const bool has_parts = text != std::string_view::npos &&
                         areSettings(block.substr(settings + 1, text - settings - 1));
  return has_parts ? block.substr(text + 1) : block;
}

void registerVttParser() {
  static const bool is_registered = gst_element_register(nullptr, "vexavttparser", GST_RANK_PRIMARY,
                                                         vexa_vtt_parser_get_type()) == TRUE;
  static_cast<void>(is_registered);
}

}  // namespace vexa_gst
