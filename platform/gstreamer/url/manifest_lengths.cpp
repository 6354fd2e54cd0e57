#include "platform/gstreamer/url/manifest_lengths.h"

#include <glib.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace vexa_gst {

namespace {

// The finest scale with which no length is less than a nanosecond. Unit: in a second.
constexpr guint64 kMaxScale = 1'000'000'000;
// The framework counts nanoseconds in 63 bits.
constexpr double kMaxSeconds = 9.2e9;

constexpr char kTemplate[] = "SegmentTemplate";
constexpr char kTimeline[] = "SegmentTimeline";
constexpr std::array<const char*, 3> kSegments = {kTemplate, "SegmentList", "SegmentBase"};

const char* chars(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

bool isNamed(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && g_str_equal(chars(node->name), name) == TRUE;
}

std::optional<std::string> attribute(const xmlNode* element, const char* name) {
  const std::unique_ptr<xmlChar, void (*)(void*)> value(
      xmlGetProp(element, reinterpret_cast<const xmlChar*>(name)), xmlFree);
  return value == nullptr ? std::nullopt : std::optional<std::string>(chars(value.get()));
}

// As the demuxer reads one: what follows the digits is passed over. Nothing: it takes its default.
std::optional<guint64> leadingNumber(const xmlNode* element, const char* name) {
  const std::string text = attribute(element, name).value_or("");
  char* end = nullptr;
  const guint64 number = g_ascii_strtoull(text.c_str(), &end, 10);
  const bool is_number = end != text.c_str() && text.find('-') == std::string::npos;
  return is_number ? std::optional<guint64>(number) : std::nullopt;
}

// Of several the last one counts.
const xmlNode* childOf(const xmlNode* element, const char* name) {
  const xmlNode* child = element->last;
  while (child != nullptr && !isNamed(child, name)) {
    child = child->prev;
  }
  return child;
}

// Stated at `segments` itself or where it takes over from.
guint64 scaleOf(const xmlNode* segments) {
  for (const xmlNode* place = segments->parent; place != nullptr; place = place->parent) {
    const xmlNode* stating = childOf(place, chars(segments->name));
    if (stating != nullptr) {
      if (const auto scale = leadingNumber(stating, "timescale")) {
        return *scale;
      }
    }
  }
  return 1;
}

bool isUsable(guint64 length, guint64 scale) {
  return length > 0 && static_cast<double>(length) / static_cast<double>(scale) < kMaxSeconds;
}

bool areEntriesUsable(const xmlNode* timeline) {
  const guint64 scale = scaleOf(timeline->parent);
  for (const xmlNode* entry = timeline->children; entry != nullptr; entry = entry->next) {
    guint64 length = 0;
    if (isNamed(entry, "S") &&
        (g_ascii_string_to_unsigned(attribute(entry, "d").value_or("").c_str(), 10, 0, G_MAXUINT64,
                                    &length, nullptr) == FALSE ||
         !isUsable(length, scale))) {
      return false;
    }
  }
  return true;
}

bool areSegmentsUsable(const xmlNode* segments) {
  const guint64 scale = scaleOf(segments);
  if (scale == 0 || scale > kMaxScale) {
    return false;
  }
  return !attribute(segments, "duration") ||
         isUsable(leadingNumber(segments, "duration").value_or(0), scale);
}

// A template states a length, or takes one over from the elements around its own.
bool isTemplateComplete(const xmlNode* representation) {
  bool has_template = false;
  for (const xmlNode* place = representation; place != nullptr; place = place->parent) {
    const xmlNode* segments = childOf(place, kTemplate);
    if (segments != nullptr) {
      has_template = true;
      if (attribute(segments, "duration") || childOf(segments, kTimeline) != nullptr) {
        return true;
      }
    }
  }
  return !has_template;
}

}  // namespace

bool hasUsableLengths(const xmlNode* root) {
  for (const char* name : kSegments) {
    if (isNamed(root, name) && !areSegmentsUsable(root)) {
      return false;
    }
  }
  if (isNamed(root, kTimeline) && root->parent != nullptr && !areEntriesUsable(root)) {
    return false;
  }
  const bool may_have_segments = isNamed(root, "Representation") || attribute(root, "href");
  if (may_have_segments && !isTemplateComplete(root)) {
    return false;
  }
  for (const xmlNode* child = root->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE && !hasUsableLengths(child)) {
      return false;
    }
  }
  return true;
}

}  // namespace vexa_gst
