#include "vmp/drm/playready_message.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>

namespace vexa {
namespace {

constexpr char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
constexpr char kUrlOpen[] = "<LA_URL>";
constexpr char kUrlClose[] = "</LA_URL>";

struct KindRow {
  const char* name;
  DrmMessageType type;
};

constexpr KindRow kKinds[] = {
    {"LicenseAcquisition", DRM_MSG_LICENSE_ACQUISITION},
    {"LicenseQuery", DRM_MSG_LICENSE_QUERY},
    {"LicenseServerUriOverride", DRM_MSG_LICENSE_SERVER_URI_OVERRIDE},
    {"SetCustomData", DRM_MSG_SET_CUSTOM_DATA},
};

struct FreeDoc {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDoc = std::unique_ptr<xmlDoc, FreeDoc>;

struct FreeContext {
  void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

struct FreeText {
  void operator()(xmlChar* text) const { xmlFree(text); }
};

const char* chars(const xmlChar* text) { return reinterpret_cast<const char*>(text); }
const xmlChar* xmlChars(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// Meets a document type before any of its declarations is read.
void refuseDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* const parser = static_cast<xmlParserCtxt*>(context);
  parser->wellFormed = 0;
  xmlStopParser(parser);
}

// What xmlParseMemory does, without document types and without printing to stderr: what a page
// sends does not belong on the receiver's console.
XmlDoc parseDocument(const std::string& message) {
  if (message.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return {};
  }
  const std::unique_ptr<xmlParserCtxt, FreeContext> parser(
      xmlCreateMemoryParserCtxt(message.data(), static_cast<int>(message.size())));
  if (parser == nullptr) {
    return {};
  }
  xmlCtxtUseOptions(parser.get(), XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET);
  parser->sax->internalSubset = &refuseDocumentType;
  xmlParseDocument(parser.get());
  XmlDoc doc(parser->myDoc);  // outlives the parser, which does not free it
  return parser->wellFormed != 0 ? std::move(doc) : XmlDoc();
}

// The first element of that name among `node` and the siblings after it; not among their children.
xmlNode* XmlGetNodeByKey(xmlNode* node, const char* key) {
  if (key == nullptr) {
    return nullptr;
  }
  for (; node != nullptr; node = node->next) {
    if (node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, xmlChars(key)) == 0) {
      return node;
    }
  }
  return nullptr;
}

std::string XmlGetValueByKey(xmlNode* node, const char* key) {
  xmlNode* const found = XmlGetNodeByKey(node, key);
  if (found == nullptr) {
    return {};
  }
  const std::unique_ptr<xmlChar, FreeText> content(xmlNodeGetContent(found));
  return content != nullptr ? chars(content.get()) : "";
}

xmlNode* firstElement(xmlNode* node) {
  while (node != nullptr && node->type != XML_ELEMENT_NODE) {
    node = node->next;
  }
  return node;
}

// Why the element does not carry a PlayReady header; null when it does.
const char* headerFailure(xmlNode* kind) {
  xmlNode* const header = XmlGetNodeByKey(kind->children, "Header");
  if (header == nullptr) {
    return "get header fail";
  }
  xmlNode* const wrm_header = XmlGetNodeByKey(header->children, "WRMHEADER");
  if (wrm_header == nullptr) {
    return "get wrmheader fail";
  }
  if (XmlGetValueByKey(wrm_header->children, "DATA").empty()) {
    return "get data fail";
  }
  return nullptr;
}

ParsedDrmMessage failed(const char* failure, std::string detail = {}) {
  ParsedDrmMessage parsed;
  parsed.failure = failure;
  parsed.failure_detail = std::move(detail);
  return parsed;
}

// Reads the element that names the kind of message.
ParsedDrmMessage parseKind(const std::string& message, xmlNode* kind) {
  const std::string name = chars(kind->name);
  const KindRow* row = std::begin(kKinds);
  while (row != std::end(kKinds) && name != row->name) {
    ++row;
  }
  if (row == std::end(kKinds)) {
    return failed("get type name fail ", name);
  }

  ParsedDrmMessage parsed;
  parsed.type_name = name;
  switch (row->type) {
    case DRM_MSG_LICENSE_SERVER_URI_OVERRIDE:
      parsed.info.la_url = XmlGetValueByKey(kind->children, "LA_URL");
      break;
    case DRM_MSG_SET_CUSTOM_DATA:
      parsed.info.custom_data = XmlGetValueByKey(kind->children, "CustomData");
      break;
    default:
      parsed.failure = headerFailure(kind);
      if (parsed.failure != nullptr) {
        return parsed;
      }
      // Cut from the text and not from the tree: the header keeps its markup to the letter.
      parsed.info.header = textBetween(message, "<Header>", "</Header>").value_or("");
  }
  parsed.info.type = row->type;
  return parsed;
}

const char* entityOf(char character) {
  switch (character) {
    case '&':
      return "&amp;";
    case '\'':
      return "&apos;";
    case '"':
      return "&quot;";
    case '>':
      return "&gt;";
    case '<':
      return "&lt;";
    default:
      return nullptr;
  }
}

}  // namespace

ParsedDrmMessage parsePlayreadyMessage(const std::string& message) {
  const XmlDoc doc = parseDocument(message);
  if (doc == nullptr) {
    return failed("xmlParseMemory fail");
  }
  xmlNode* const root = xmlDocGetRootElement(doc.get());
  if (root == nullptr) {
    return failed("xmlDocGetRootElement fail");
  }
  xmlNode* const initiator = XmlGetNodeByKey(root, "PlayReadyInitiator");
  if (initiator == nullptr) {
    return failed("get PlayReadyInitiator fail");
  }
  xmlNode* const kind = firstElement(initiator->children);
  if (kind == nullptr || kind->name == nullptr) {
    return failed("get type name fail");
  }
  return parseKind(message, kind);
}

std::string escapeLaUrl(const std::string& message) {
  const std::size_t open = message.find(kUrlOpen);
  if (open == std::string::npos) {
    return message;
  }
  const std::size_t begin = open + sizeof(kUrlOpen) - 1;
  const std::size_t end = std::min(message.find(kUrlClose, begin), message.size());
  std::string escaped;
  escaped.reserve(message.size());
  escaped.append(message, 0, begin);
  for (std::size_t i = begin; i < end; ++i) {
    const char* const entity = entityOf(message[i]);
    if (entity != nullptr) {
      escaped += entity;
    } else {
      escaped += message[i];
    }
  }
  return escaped.append(message, end, std::string::npos);
}

std::optional<std::string> textBetween(const std::string& text, const char* open,
                                       const char* close) {
  const std::size_t start = text.find(open);
  if (start == std::string::npos) {
    return std::nullopt;
  }
  const std::size_t begin = start + std::char_traits<char>::length(open);
  const std::size_t end = text.find(close, begin);
  if (end == std::string::npos) {
    return std::nullopt;
  }
  return text.substr(begin, end - begin);
}

std::string GenerateMsgResult(const std::string& code, const std::string& customData) {
  std::string document = kXmlDeclaration;
  document += "<DRM_RESULT>" + code;
  if (!customData.empty()) {
    document += "<CustomData>" + customData + "</CustomData>";
  }
  return document + "</DRM_RESULT>";
}

std::string licenceStateDocument() {
  return std::string(kXmlDeclaration) +
         "<DRM_RESULT>0"
         "<DRM_LICENSE_STATE>FROM<DATETIME>2012-01-01T08:00:00</DATETIME></DRM_LICENSE_STATE>"
         "</DRM_RESULT>";
}

}  // namespace vexa
