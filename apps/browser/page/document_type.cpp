#include "apps/browser/page/document_type.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <string_view>

namespace browser {
namespace {

constexpr char kType[] =
    "PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\""
    " \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\"";
constexpr std::string_view kSpace = " \t\r\n";

// Where the text after the first `end` begins; npos when there is none.
size_t after(std::string_view text, std::string_view end, size_t from) {
  const size_t found = text.find(end, from);
  return found == std::string_view::npos ? found : found + end.size();
}

// The place of the document type, or of the root element where there is none; npos in anything
// else. The XML declaration, other instructions and comments are passed over.
size_t prologEnd(std::string_view text) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  size_t at = text.substr(0, kMark.size()) == kMark ? kMark.size() : 0;
  while (at != std::string_view::npos) {
    at = text.find_first_not_of(kSpace, at);
    if (at == std::string_view::npos || text[at] != '<') {
      return std::string_view::npos;
    }
    if (text.compare(at, 2, "<?") == 0) {
      at = after(text, "?>", at);
    } else if (text.compare(at, 4, "<!--") == 0) {
      at = after(text, "-->", at + 4);
    } else {
      return at;
    }
  }
  return at;
}

// The end of what stands between the name of the root element and the internal subset or the end.
size_t identifiersEnd(std::string_view text, size_t at) {
  while (at < text.size() && text[at] != '>' && text[at] != '[') {
    const bool is_quote = text[at] == '"' || text[at] == '\'';
    at = is_quote ? text.find(text[at], at + 1) : at;
    at = at == std::string_view::npos ? at : at + 1;
  }
  return at;
}

struct FreeDocument {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using Document = std::unique_ptr<xmlDoc, FreeDocument>;

// Null: as the document itself says.
const char* nameOf(const std::string& encoding) {
  return encoding.empty() ? nullptr : encoding.c_str();
}

bool isWellFormed(const std::string& document, const std::string& encoding) {
  const Document parsed(xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr,
                                      nameOf(encoding),
                                      XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET));
  return parsed != nullptr;
}

// What the XML declaration says. Without one empty where a <meta> may say it, else UTF-8.
std::string declaredEncoding(std::string_view document) {
  constexpr std::string_view kName = "encoding=";
  constexpr size_t kHead = 1024;
  const std::string_view declaration = document.substr(0, document.find("?>"));
  const size_t at = after(declaration, kName, 0);
  if (document.compare(0, 5, "<?xml") != 0 || at >= declaration.size()) {
    return document.substr(0, kHead).find("charset=") == std::string_view::npos ? "UTF-8" : "";
  }
  const size_t end = declaration.find(declaration[at], at + 1);
  return std::string(declaration.substr(at + 1, end - at - 1));
}

// The document as a parser of HTML reads it, in XML; empty when it finds no element.
std::string rewritten(const std::string& document, const std::string& encoding) {
  const std::string source = encoding.empty() ? declaredEncoding(document) : encoding;
  const Document parsed(htmlReadMemory(
      document.data(), static_cast<int>(document.size()), nullptr, nameOf(source),
      HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
  xmlNode* const root = parsed == nullptr ? nullptr : xmlDocGetRootElement(parsed.get());
  if (root == nullptr) {
    return {};
  }
  if (xmlHasProp(root, BAD_CAST "xmlns") == nullptr) {
    xmlNewProp(root, BAD_CAST "xmlns", BAD_CAST "http://www.w3.org/1999/xhtml");
  }
  const std::unique_ptr<xmlBuffer, void (*)(xmlBuffer*)> text(xmlBufferCreate(), xmlBufferFree);
  xmlNodeDump(text.get(), parsed.get(), root, 0, 0);
  return std::string("<!DOCTYPE html ") + kType + ">" +
         reinterpret_cast<const char*>(xmlBufferContent(text.get()));
}

}  // namespace

std::string withEntities(std::string document) {
  constexpr std::string_view kDeclaration = "<!DOCTYPE";
  const size_t start = prologEnd(document);
  if (start == std::string::npos) {
    return document;
  }
  if (document.compare(start, kDeclaration.size(), kDeclaration) != 0) {
    return document.insert(start, std::string("<!DOCTYPE html ") + kType + ">");
  }
  const size_t name = document.find_first_not_of(kSpace, start + kDeclaration.size());
  const size_t begin = document.find_first_of(" \t\r\n[>", name);
  const size_t end = identifiersEnd(document, begin);
  if (end >= document.size()) {
    return document;
  }
  const std::string_view identifiers(document.data() + begin, end - begin);
  if (identifiers.find("//DTD XHTML ") != std::string_view::npos) {
    return document;
  }
  return document.replace(begin, end - begin, std::string(" ") + kType);
}

std::string readable(const std::string& document, std::string* encoding) {
  std::string typed = withEntities(document);
  if (isWellFormed(typed, *encoding)) {
    return typed;
  }
  std::string lenient = rewritten(document, *encoding);
  if (lenient.empty() || !isWellFormed(lenient, "UTF-8")) {
    return typed;
  }
  *encoding = "UTF-8";
  return lenient;
}

}  // namespace browser
