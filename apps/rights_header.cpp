#include "apps/rights_header.h"

#include <utility>

namespace vexa {

namespace {

constexpr char kHeaderOpen[] = "<WRMHEADER";
constexpr char kHeaderClose[] = "</WRMHEADER>";

// The agent escapes the URL of a message once more, so a page writes it as it is.
std::string withPlainUrl(std::string header) {
  constexpr char kEntity[] = "&amp;";
  size_t at = header.find("<LA_URL>");
  if (at == std::string::npos) {
    return header;
  }
  while ((at = header.find(kEntity, at)) < header.find("</LA_URL>")) {
    header.replace(at, sizeof kEntity - 1, "&");
    ++at;
  }
  return header;
}

}  // namespace

std::string rightsHeader(const std::string& init_data) {
  for (const size_t first : {0u, 1u}) {
    std::string text;
    for (size_t i = first; i + 1 < init_data.size(); i += 2) {
      text += init_data[i + 1] == 0 ? init_data[i] : '\n';
    }
    const size_t open = text.find(kHeaderOpen);
    const size_t close = text.find(kHeaderClose, open);
    if (open != std::string::npos && close != std::string::npos) {
      return text.substr(open, close + sizeof kHeaderClose - 1 - open);
    }
  }
  return {};
}

std::string rightsElement(const std::string& header, const std::string& name) {
  const size_t open = header.find("<" + name);
  const size_t begin = header.find('>', open);
  const size_t end = header.find("</" + name + ">", begin);
  if (open == std::string::npos || begin == std::string::npos || end == std::string::npos) {
    return {};
  }
  return header.substr(begin + 1, end - begin - 1);
}

std::string initiatorDocument(const std::string& content) {
  return "<PlayReadyInitiator xmlns=\"http://schemas.microsoft.com/DRM/2007/03/protocols/\">" +
         content + "</PlayReadyInitiator>";
}

std::string acquisitionDocument(const std::string& header) {
  return initiatorDocument("<LicenseAcquisition><Header>" + withPlainUrl(header) +
                           "</Header></LicenseAcquisition>");
}

}  // namespace vexa
