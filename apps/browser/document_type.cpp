#include "apps/browser/document_type.h"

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

}  // namespace browser
