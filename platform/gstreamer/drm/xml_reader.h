// Small XML documents from outside: headers and licence answers.
#ifndef PLATFORM_GSTREAMER_DRM_XML_READER_H_
#define PLATFORM_GSTREAMER_DRM_XML_READER_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexa_gst {

struct XmlElement {
  std::string path;  // names from the root down, joined by '/', without namespace prefixes
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;  // the element's own, without that of its children

  // Null when the element has no attribute of that name.
  const std::string* attribute(std::string_view name) const;
  bool endsWith(std::string_view path_end) const;
};

// The elements of a UTF-8 document in the order of their start tags; nothing when it is no
// well-formed document, or nested deeper than any that this platform knows. Document types are
// skipped over and define nothing.
std::optional<std::vector<XmlElement>> readXml(std::string_view document);

// `text` as the content of an element or attribute.
std::string escapeXml(const std::string& text);

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_DRM_XML_READER_H_
