// Small XML documents from outside: rights management headers and licence responses.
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

// The elements of a UTF-8 document in the order of their start tags; an encoding that the document
// declares is ignored. Nothing when it is not well-formed, has a document type, is larger than
// 4 MiB, or is nested deeper than 32 elements. Thread: any.
std::optional<std::vector<XmlElement>> readXml(std::string_view document);

// `text` as the content of an element.
std::string escapeXml(const std::string& text);

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_DRM_XML_READER_H_
