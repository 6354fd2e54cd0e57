#include "platform/gstreamer/url/header_ranges.h"

#include <memory>
#include <optional>
#include <string>

namespace vexa_gst {

namespace {

constexpr char kRange[] = "range";
constexpr char kIndexRange[] = "indexRange";
// More than any header has: a server sends what the file has.
constexpr char kLargeRange[] = "0-1048575";
constexpr std::size_t kMaxEnds = 500'000;
constexpr std::size_t kMaxDigits = 18;

const xmlChar* xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

std::optional<std::string> attribute(const xmlNode* element, const char* name) {
  const std::unique_ptr<xmlChar, void (*)(void*)> value(xmlGetProp(element, xml(name)), xmlFree);
  return value == nullptr ? std::nullopt
                          : std::optional<std::string>(reinterpret_cast<char*>(value.get()));
}

bool isHeader(const xmlNode* element) {
  return xmlStrEqual(element->name, xml("Initialization")) != 0 ||
         xmlStrEqual(element->name, xml("RepresentationIndex")) != 0;
}

// Nothing when `range` is not two numbers.
std::optional<std::uint64_t> endOf(const std::string& range) {
  const std::size_t dash = range.find('-');
  const std::size_t digits = dash == std::string::npos ? 0 : range.size() - dash - 1;
  const bool is_range = dash > 0 && dash <= kMaxDigits && digits > 0 && digits <= kMaxDigits &&
                        range.find_first_not_of("0123456789") == dash &&
                        range.find_first_not_of("0123456789", dash + 1) == std::string::npos;
  return is_range ? std::optional<std::uint64_t>(std::stoull(range.substr(dash + 1)))
                  : std::nullopt;
}

// A header without a range of its own ends with the index, unless it is in another file.
std::string usualRange(const xmlNode* base, const xmlNode* header) {
  const auto end = endOf(attribute(base, kIndexRange).value_or(""));
  return end && !attribute(header, "sourceURL") ? "0-" + std::to_string(*end) : kLargeRange;
}

}  // namespace

bool HeaderRanges::bound(xmlNode* element) {
  const bool is_base = xmlStrEqual(element->name, xml("SegmentBase")) != 0;
  bool is_changed = false;
  for (xmlNode* child = element->children; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) {
      continue;
    }
    if (is_base && isHeader(child) && !endOf(attribute(child, kRange).value_or(""))) {
      xmlSetProp(child, xml(kRange), xml(usualRange(element, child).c_str()));
      is_changed = true;
    }
    is_changed |= bound(child);
  }
  return is_changed;
}

bool HeaderRanges::add(const xmlNode* root) {
  const vexa::MutexLock lock(mutex_);
  return take(root);
}

bool HeaderRanges::hasEnd(std::uint64_t last) {
  const vexa::MutexLock lock(mutex_);
  return ends_.count(last) > 0;
}

bool HeaderRanges::take(const xmlNode* element) {
  for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) {
      continue;
    }
    const auto range = attribute(child, isHeader(child) ? kRange : kIndexRange);
    const auto end = endOf(range.value_or(""));
    if (end) {
      ends_.insert(*end);
    }
    const bool is_open = range && !end && !isHeader(child);
    if (is_open || ends_.size() > kMaxEnds) {
      return false;
    }
    if (!take(child)) {
      return false;
    }
  }
  return true;
}

}  // namespace vexa_gst
