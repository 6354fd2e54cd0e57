#include "platform/gstreamer/system/http_headers.h"

#include <optional>
#include <sstream>

#include "platform/gstreamer/system/config_store.h"

namespace vexa_gst {

std::vector<std::pair<std::string, std::string>> configuredHttpHeaders() {
  std::vector<std::pair<std::string, std::string>> headers;
  std::istringstream parts(readConfig("HttpHeaders").value_or(""));
  for (std::string part; std::getline(parts, part, '|');) {
    const size_t colon = part.find(':');
    if (colon == std::string::npos || colon == 0) {
      continue;
    }
    const size_t value = part.find_first_not_of(' ', colon + 1);
    headers.emplace_back(part.substr(0, colon),
                         value == std::string::npos ? "" : part.substr(value));
  }
  return headers;
}

}  // namespace vexa_gst
