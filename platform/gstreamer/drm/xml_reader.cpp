#include "platform/gstreamer/drm/xml_reader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace vexa_gst {

namespace {

constexpr size_t kMaxDepth = 32;
// Real documents stay below a hundredth of it. Unit: bytes.
constexpr size_t kMaxSize = 4 << 20;
// The parser's array of attributes has so many entries for each.
constexpr int kAttributeEntries = 5;

struct Reader {
  xmlParserCtxt* parser = nullptr;
  bool is_refused = false;
  std::vector<XmlElement> elements;
  std::vector<size_t> open;  // indices of the elements that surround the present place

  void refuse() {
    is_refused = true;
    xmlStopParser(parser);
  }
};

const char* chars(const xmlChar* text) { return reinterpret_cast<const char*>(text); }
const xmlChar* xmlChars(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

void onDocumentType(void* data, const xmlChar* /*name*/, const xmlChar* /*public_id*/,
                    const xmlChar* /*system_id*/) {
  static_cast<Reader*>(data)->refuse();
}

void onStart(void* data, const xmlChar* name, const xmlChar* /*prefix*/, const xmlChar* /*uri*/,
             int /*namespace_count*/, const xmlChar** /*namespaces*/, int attribute_count,
             int /*default_count*/, const xmlChar** attributes) {
  auto* reader = static_cast<Reader*>(data);
  if (reader->open.size() >= kMaxDepth) {
    reader->refuse();
    return;
  }
  XmlElement element;
  if (!reader->open.empty()) {
    element.path = reader->elements[reader->open.back()].path + '/';
  }
  element.path += chars(name);
  // Each has its name, prefix, namespace, and the two ends of its value.
  for (int i = 0; i < attribute_count; ++i, attributes += kAttributeEntries) {
    element.attributes.emplace_back(chars(attributes[0]),
                                    std::string(chars(attributes[3]), chars(attributes[4])));
  }
  reader->open.push_back(reader->elements.size());
  reader->elements.push_back(std::move(element));
}

void onEnd(void* data, const xmlChar* /*name*/, const xmlChar* /*prefix*/, const xmlChar* /*uri*/) {
  auto* reader = static_cast<Reader*>(data);
  if (!reader->open.empty()) {
    reader->open.pop_back();
  }
}

void onText(void* data, const xmlChar* text, int size) {
  auto* reader = static_cast<Reader*>(data);
  if (!reader->open.empty()) {
    reader->elements[reader->open.back()].text.append(chars(text), static_cast<size_t>(size));
  }
}

// Without handlers for errors and warnings nothing is printed to standard error.
xmlSAXHandler makeHandlers() {
  xmlSAXHandler handlers = {};
  handlers.initialized = XML_SAX2_MAGIC;
  handlers.internalSubset = onDocumentType;
  handlers.startElementNs = onStart;
  handlers.endElementNs = onEnd;
  handlers.characters = onText;
  handlers.cdataBlock = onText;
  return handlers;
}

struct XmlRelease {
  void operator()(xmlParserCtxt* parser) const { xmlFreeParserCtxt(parser); }
  void operator()(xmlChar* text) const { xmlFree(text); }
};

}  // namespace

const std::string* XmlElement::attribute(std::string_view name) const {
  for (const auto& [key, value] : attributes) {
    if (key == name) {
      return &value;
    }
  }
  return nullptr;
}

bool XmlElement::endsWith(std::string_view path_end) const {
  if (path.size() < path_end.size()) {
    return false;
  }
  const size_t start = path.size() - path_end.size();
  return path.compare(start, path_end.size(), path_end) == 0 &&
         (start == 0 || path[start - 1] == '/');
}

std::optional<std::vector<XmlElement>> readXml(std::string_view document) {
  if (document.empty() || document.size() > kMaxSize) {
    return std::nullopt;
  }
  Reader reader;
  xmlSAXHandler handlers = makeHandlers();
  const std::unique_ptr<xmlParserCtxt, XmlRelease> parser(
      xmlCreatePushParserCtxt(&handlers, &reader, nullptr, 0, nullptr));
  if (parser == nullptr) {
    return std::nullopt;
  }
  reader.parser = parser.get();
  xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET | XML_PARSE_IGNORE_ENC);
  xmlParseChunk(parser.get(), document.data(), static_cast<int>(document.size()), 1);
  if (reader.is_refused || parser->wellFormed == 0) {
    return std::nullopt;
  }
  return std::move(reader.elements);
}

std::string escapeXml(const std::string& text) {
  const std::unique_ptr<xmlChar, XmlRelease> escaped(
      xmlEncodeSpecialChars(nullptr, xmlChars(text.c_str())));
  return escaped == nullptr ? std::string() : chars(escaped.get());
}

}  // namespace vexa_gst
