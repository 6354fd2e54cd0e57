#include "platform/gstreamer/url/ttml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

namespace vexa_gst {

namespace {

constexpr std::size_t kMaxCues = 50000;

struct XmlRelease {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
  void operator()(xmlChar* text) const { xmlFree(text); }
};

// Unit: milliseconds.
struct Interval {
  int64_t begin = 0;
  int64_t end = kOpenEnd;
};

// A second of the document in frames and ticks.
struct Rates {
  double frames = 30;
  double ticks = 1;
};

const char* chars(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

bool isElement(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && g_str_equal(chars(node->name), name) == TRUE;
}

// Of any namespace; empty when there is none.
std::string attribute(const xmlNode* element, const char* name) {
  const std::unique_ptr<xmlChar, XmlRelease> value(
      xmlGetProp(element, reinterpret_cast<const xmlChar*>(name)));
  return value == nullptr ? std::string() : chars(value.get());
}

bool isSpace(char letter) { return g_ascii_isspace(letter) == TRUE; }

class Reader {
 public:
  bool read(const xmlNode* root);
  std::vector<Cue> takeCues();

 private:
  void readRates(const xmlNode* root);
  std::optional<int64_t> readTime(const std::string& text) const;
  Interval intervalOf(const xmlNode* element, const Interval& parent) const;
  void walk(const xmlNode* element, const Interval& parent);
  void addCue(const xmlNode* paragraph, const Interval& interval);
  void addText(const xmlNode* element, const Interval& interval, std::string* text);

  Rates rates_;
  std::vector<Cue> cues_;
};

bool Reader::read(const xmlNode* root) {
  if (root == nullptr || !isElement(root, "tt")) {
    return false;
  }
  readRates(root);
  walk(root, {});
  return true;
}

std::vector<Cue> Reader::takeCues() {
  std::stable_sort(cues_.begin(), cues_.end(),
                   [](const Cue& a, const Cue& b) { return a.start < b.start; });
  return std::move(cues_);
}

void Reader::readRates(const xmlNode* root) {
  const double frames = g_ascii_strtod(attribute(root, "frameRate").c_str(), nullptr);
  if (frames > 0) {
    rates_.frames = frames;
    rates_.ticks = frames;
  }
  gchar* denominator = nullptr;
  const std::string multiplier = attribute(root, "frameRateMultiplier");
  const double numerator = g_ascii_strtod(multiplier.c_str(), &denominator);
  const double divisor = g_ascii_strtod(denominator, nullptr);
  if (numerator > 0 && divisor > 0) {
    rates_.frames *= numerator / divisor;
  }
  const double ticks = g_ascii_strtod(attribute(root, "tickRate").c_str(), nullptr);
  if (ticks > 0) {
    rates_.ticks = ticks;
  }
}

// "01:02:03.5", "01:02:03:12" with frames at the end, or a number and its unit.
std::optional<int64_t> Reader::readTime(const std::string& text) const {
  std::array<double, 4> fields{};
  std::size_t count = 0;
  const char* rest = text.c_str();
  while (count < fields.size() && g_ascii_isdigit(*rest) == TRUE) {
    gchar* end = nullptr;
    fields[count++] = g_ascii_strtod(rest, &end);
    rest = *end == ':' ? end + 1 : end;
  }
  const std::string unit = rest;
  double seconds = -1;
  if (count >= 3 && unit.empty()) {
    seconds = fields[0] * 3600 + fields[1] * 60 + fields[2] + fields[3] / rates_.frames;
  } else if (count == 1) {
    const std::array<std::pair<const char*, double>, 6> units = {{{"h", 3600},
                                                                  {"m", 60},
                                                                  {"s", 1},
                                                                  {"ms", 0.001},
                                                                  {"f", 1 / rates_.frames},
                                                                  {"t", 1 / rates_.ticks}}};
    for (const auto& [name, factor] : units) {
      seconds = unit == name ? fields[0] * factor : seconds;
    }
  }
  const double milliseconds = std::round(seconds * 1000);
  if (!(milliseconds >= 0 && milliseconds < static_cast<double>(kOpenEnd))) {
    return std::nullopt;
  }
  return static_cast<int64_t>(milliseconds);
}

// Times count from the beginning of the element around.
Interval Reader::intervalOf(const xmlNode* element, const Interval& parent) const {
  const auto begin = readTime(attribute(element, "begin"));
  const auto end = readTime(attribute(element, "end"));
  const auto length = readTime(attribute(element, "dur"));
  Interval own;
  own.begin = parent.begin + begin.value_or(0);
  own.end = parent.end;
  if (end) {
    own.end = std::min(own.end, parent.begin + *end);
  }
  if (length) {
    own.end = std::min(own.end, own.begin + *length);
  }
  return own;
}

void Reader::walk(const xmlNode* element, const Interval& parent) {
  for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
    if (isElement(child, "p")) {
      addCue(child, intervalOf(child, parent));
    } else if (isElement(child, "body") || isElement(child, "div")) {
      walk(child, intervalOf(child, parent));
    }
  }
}

void Reader::addCue(const xmlNode* paragraph, const Interval& interval) {
  Cue cue;
  cue.start = interval.begin;
  cue.end = interval.end;
  addText(paragraph, interval, &cue.text);
  while (!cue.text.empty() && isSpace(cue.text.back())) {
    cue.text.pop_back();
  }
  if (!cue.text.empty() && cue.end > cue.start && cues_.size() < kMaxCues) {
    cues_.push_back(std::move(cue));
  }
}

// A span with a time of its own is a cue of its own.
void Reader::addText(const xmlNode* element, const Interval& interval, std::string* text) {
  const bool keeps_space = xmlNodeGetSpacePreserve(element) == 1;
  for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
    if (isElement(child, "br")) {
      if (!keeps_space && !text->empty() && text->back() == ' ') {
        text->pop_back();
      }
      *text += '\n';
    } else if (isElement(child, "span") && !attribute(child, "begin").empty()) {
      addCue(child, intervalOf(child, interval));
    } else if (isElement(child, "span")) {
      addText(child, interval, text);
    } else if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
      for (const char* letter = chars(child->content); *letter != '\0'; ++letter) {
        if (keeps_space || !isSpace(*letter)) {
          *text += *letter;
        } else if (!text->empty() && !isSpace(text->back())) {
          *text += ' ';
        }
      }
    }
  }
}

}  // namespace

std::optional<std::vector<Cue>> readTtml(std::string_view document) {
  if (document.empty() || document.size() > kMaxTtmlSize) {
    return std::nullopt;
  }
  constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  const std::unique_ptr<xmlDoc, XmlRelease> tree(xmlReadMemory(
      document.data(), static_cast<int>(document.size()), nullptr, nullptr, kOptions));
  Reader reader;
  // Entities are what a document type is good for here, and nothing needs them.
  if (tree == nullptr || tree->intSubset != nullptr ||
      !reader.read(xmlDocGetRootElement(tree.get()))) {
    return std::nullopt;
  }
  return reader.takeCues();
}

}  // namespace vexa_gst
