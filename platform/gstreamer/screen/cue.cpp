#include "platform/gstreamer/screen/cue.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace vexa_gst {

namespace {

// Bounds what one hostile cue costs to lay out.
constexpr std::size_t kMaxDrawnBytes = 2000;

struct Entity {
  const char* escaped;
  char plain;
};
constexpr std::array<Entity, 6> kEntities = {{
    {"&amp;", '&'},
    {"&lt;", '<'},
    {"&gt;", '>'},
    {"&quot;", '"'},
    {"&apos;", '\''},
    {"&#39;", '\''},
}};

// Tags are dropped: the drawing element refuses a whole text when one tag is unknown to it.
std::string withoutMarkup(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      const std::size_t end = text.find('>', i);
      if (end == std::string::npos) {
        break;
      }
      i = end + 1;
      continue;
    }
    const auto entity =
        std::find_if(kEntities.begin(), kEntities.end(), [&text, i](const Entity& candidate) {
          return text.compare(i, std::string(candidate.escaped).size(), candidate.escaped) == 0;
        });
    const bool is_entity = entity != kEntities.end();
    plain += is_entity ? entity->plain : text[i];
    i += is_entity ? std::string(entity->escaped).size() : 1;
  }
  return plain;
}

int64_t streamTime(GstPad* pad, GstClockTime time) {
  GstRef<GstEvent> event(gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0));
  if (event == nullptr) {
    return static_cast<int64_t>(time);
  }
  const GstSegment* segment = nullptr;
  gst_event_parse_segment(event.get(), &segment);
  const guint64 converted = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, time);
  return static_cast<int64_t>(converted == GST_CLOCK_TIME_NONE ? time : converted);
}

}  // namespace

bool readCue(GstPad* pad, GstBuffer* buffer, Cue* cue) {
  GstRef<GstCaps> caps(gst_pad_get_current_caps(pad));
  if (caps == nullptr || !GST_BUFFER_PTS_IS_VALID(buffer)) {
    return false;
  }
  const GstStructure* structure = gst_caps_get_structure(caps.get(), 0);
  if (!gst_structure_has_name(structure, "text/x-raw")) {
    return false;
  }
  GstMapInfo map;
  if (gst_buffer_map(buffer, &map, GST_MAP_READ) == FALSE) {
    return false;
  }
  cue->text.assign(reinterpret_cast<const char*>(map.data), map.size);
  gst_buffer_unmap(buffer, &map);
  while (!cue->text.empty() && (cue->text.back() == '\0' || cue->text.back() == '\n')) {
    cue->text.pop_back();
  }
  if (cue->text.empty()) {
    return false;
  }
  const gchar* format = gst_structure_get_string(structure, "format");
  cue->is_markup = format != nullptr && g_str_equal(format, "pango-markup");
  const int64_t start = streamTime(pad, GST_BUFFER_PTS(buffer));
  cue->start = start / static_cast<int64_t>(GST_MSECOND);
  cue->end = kOpenEnd;
  if (GST_BUFFER_DURATION_IS_VALID(buffer)) {
    const int64_t end = start + static_cast<int64_t>(GST_BUFFER_DURATION(buffer));
    cue->end = std::min<int64_t>(end / static_cast<int64_t>(GST_MSECOND), kOpenEnd);
  }
  return true;
}

std::string drawableText(const Cue& cue) {
  const std::string plain = cue.is_markup ? withoutMarkup(cue.text) : cue.text;
  const std::size_t size = std::min(plain.size(), kMaxDrawnBytes);
  const std::string valid = takeText(g_utf8_make_valid(plain.data(), static_cast<gssize>(size)));
  return takeText(g_markup_escape_text(valid.data(), static_cast<gssize>(valid.size())));
}

}  // namespace vexa_gst
