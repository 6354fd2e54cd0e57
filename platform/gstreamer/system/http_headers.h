// Headers that the configuration adds to HTTP requests.
#ifndef PLATFORM_GSTREAMER_SYSTEM_HTTP_HEADERS_H_
#define PLATFORM_GSTREAMER_SYSTEM_HTTP_HEADERS_H_

#include <string>
#include <utility>
#include <vector>

namespace vexa_gst {

// Names and values out of the key "HttpHeaders", which joins them by '|': "Name: value|Name:
// value". Parts without a colon are left out. Thread: any.
std::vector<std::pair<std::string, std::string>> configuredHttpHeaders();

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_SYSTEM_HTTP_HEADERS_H_
