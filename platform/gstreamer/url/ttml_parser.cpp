#include "platform/gstreamer/url/ttml_parser.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gstreamer/base/gst_ref.h"
#include "platform/gstreamer/url/ttml.h"

namespace {

using vexa_gst::Cue;
using vexa_gst::GstRef;

constexpr char kOutput[] = "text/x-raw, format=(string)utf8";

// Belongs to the streaming thread.
struct Held {
  std::string document;  // what has come of it
  bool is_too_large = false;
  GstSegment segment{};

  void clear() {
    document.clear();
    is_too_large = false;
  }
};

struct VexaTtmlParser {
  GstElement parent;
  GstPad* output;  // owned by the element
  Held* held;
};

struct VexaTtmlParserClass {
  GstElementClass parent;
};

G_DEFINE_TYPE(VexaTtmlParser, vexa_ttml_parser, GST_TYPE_ELEMENT)

VexaTtmlParser* parserOf(gpointer instance) { return static_cast<VexaTtmlParser*>(instance); }

// A file comes in pieces, and its end may be long in coming: the end of its root tells. The bytes
// of a wide encoding are looked through.
bool isComplete(const std::string& document) {
  constexpr std::size_t kTail = 80;
  std::string tail = document.substr(document.size() - std::min(document.size(), kTail));
  tail.erase(std::remove_if(tail.begin(), tail.end(),
                            [](char c) { return c == '\0' || g_ascii_isspace(c) == TRUE; }),
             tail.end());
  return g_str_has_suffix(tail.c_str(), "</tt>") == TRUE ||
         g_str_has_suffix(tail.c_str(), ":tt>") == TRUE;
}

// What a document is valid for; a file has no `end`.
struct Validity {
  GstClockTime start = 0;
  GstClockTime end = GST_CLOCK_TIME_NONE;
};

// Times of the document, which are those of its track. `*reached`: the furthest end so far.
GstFlowReturn pushCue(VexaTtmlParser* parser, const Cue& cue, const Validity& validity,
                      GstClockTime* reached) {
  const GstClockTime start = static_cast<GstClockTime>(cue.start) * GST_MSECOND;
  GstClockTime end = static_cast<GstClockTime>(cue.end) * GST_MSECOND;
  if (cue.end == vexa_gst::kOpenEnd && GST_CLOCK_TIME_IS_VALID(validity.end)) {
    end = std::max(start, validity.end);
  }
  if (gst_segment_clip(&parser->held->segment, GST_FORMAT_TIME, start, end, nullptr, nullptr) ==
      FALSE) {
    return GST_FLOW_OK;
  }
  *reached = std::max(*reached, end);
  GstBuffer* buffer = gst_buffer_new_memdup(cue.text.data(), cue.text.size());
  GST_BUFFER_PTS(buffer) = start;
  GST_BUFFER_DURATION(buffer) = end - start;
  return gst_pad_push(parser->output, buffer);
}

GstFlowReturn pushDocument(VexaTtmlParser* parser, const Validity& validity) {
  const auto cues = vexa_gst::readTtml(parser->held->document);
  parser->held->clear();
  GstClockTime reached = validity.start;
  if (!cues) {
    GST_WARNING_OBJECT(parser, "a document that is no TTML is passed over");
  }
  for (const Cue& cue : cues.value_or(std::vector<Cue>())) {
    const GstFlowReturn result = pushCue(parser, cue, validity, &reached);
    if (result != GST_FLOW_OK) {
      return result;
    }
  }
  // The other streams don't wait for a cue that isn't there.
  if (GST_CLOCK_TIME_IS_VALID(validity.end) && reached < validity.end) {
    gst_pad_push_event(parser->output, gst_event_new_gap(reached, validity.end - reached));
  }
  return GST_FLOW_OK;
}

GstFlowReturn onBuffer(GstPad* /*pad*/, GstObject* parent, GstBuffer* raw) {
  const GstRef<GstBuffer> buffer(raw);
  VexaTtmlParser* parser = parserOf(parent);
  Held* held = parser->held;
  // A sample of a track is a document of its own; pieces of a file have no length.
  const bool is_sample = GST_BUFFER_PTS_IS_VALID(raw) && GST_BUFFER_DURATION_IS_VALID(raw);
  if (is_sample) {
    held->clear();
  }
  GstMapInfo map;
  if (held->is_too_large || gst_buffer_map(raw, &map, GST_MAP_READ) == FALSE) {
    return GST_FLOW_OK;
  }
  held->is_too_large = held->document.size() + map.size > vexa_gst::kMaxTtmlSize;
  if (held->is_too_large) {
    held->document.clear();
  } else {
    held->document.append(reinterpret_cast<const char*>(map.data), map.size);
  }
  gst_buffer_unmap(raw, &map);
  if (!is_sample && !isComplete(held->document)) {
    return GST_FLOW_OK;
  }
  Validity validity;
  if (is_sample) {
    validity = {GST_BUFFER_PTS(raw), GST_BUFFER_PTS(raw) + GST_BUFFER_DURATION(raw)};
  }
  return pushDocument(parser, validity);
}

gboolean onEvent(GstPad* pad, GstObject* parent, GstEvent* event) {
  VexaTtmlParser* parser = parserOf(parent);
  switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_CAPS: {
      gst_event_unref(event);
      const GstRef<GstCaps> caps(gst_caps_from_string(kOutput));
      return gst_pad_push_event(parser->output, gst_event_new_caps(caps.get()));
    }
    case GST_EVENT_SEGMENT:
      gst_event_copy_segment(event, &parser->held->segment);
      if (parser->held->segment.format != GST_FORMAT_TIME) {
        gst_event_unref(event);
        gst_segment_init(&parser->held->segment, GST_FORMAT_TIME);
        event = gst_event_new_segment(&parser->held->segment);
      }
      break;
    case GST_EVENT_FLUSH_STOP:
      parser->held->clear();
      break;
    case GST_EVENT_EOS:
      if (!parser->held->document.empty()) {
        pushDocument(parser, {});
      }
      break;
    default:
      break;
  }
  return gst_pad_event_default(pad, parent, event);
}

void finalize(GObject* object) {
  delete parserOf(object)->held;
  G_OBJECT_CLASS(vexa_ttml_parser_parent_class)->finalize(object);
}

void vexa_ttml_parser_init(VexaTtmlParser* parser) {
  GstElementClass* type = GST_ELEMENT_GET_CLASS(parser);
  parser->held = new Held;
  gst_segment_init(&parser->held->segment, GST_FORMAT_TIME);
  GstPad* input =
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

void vexa_ttml_parser_class_init(VexaTtmlParserClass* type) {
  G_OBJECT_CLASS(type)->finalize = finalize;
  GstElementClass* element = GST_ELEMENT_CLASS(type);
  gst_element_class_set_static_metadata(element, "TTML subtitle parser", "Codec/Parser/Subtitle",
                                        "Turns TTML documents into text cues",
                                        "The adaptor's developers");
  addTemplate(element, "sink", GST_PAD_SINK, "application/ttml+xml");
  addTemplate(element, "src", GST_PAD_SRC, kOutput);
}

}  // namespace

namespace vexa_gst {

void registerTtmlParser() {
  static const bool is_registered =
      gst_element_register(nullptr, "vexattmlparser", GST_RANK_PRIMARY,
                           vexa_ttml_parser_get_type()) == TRUE;
  static_cast<void>(is_registered);
}

}  // namespace vexa_gst
