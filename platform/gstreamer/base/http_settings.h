// What requests to servers carry.
#ifndef PLATFORM_GSTREAMER_BASE_HTTP_SETTINGS_H_
#define PLATFORM_GSTREAMER_BASE_HTTP_SETTINGS_H_

#include <string>
#include <utility>
#include <vector>

#include "platform/gstreamer/base/gst_ref.h"

namespace vexa_gst {

// What a player's requests to servers carry. Empty: the framework's own.
struct HttpSettings {
  std::string user_agent;
  std::string proxy;
  std::vector<std::pair<std::string, std::string>> headers;  // name and value
};

// Applies `settings` to a source element; one that knows none of them stays as it is.
void applyHttpSettings(GstElement* source, const HttpSettings& settings);

// Makes `proxy` the one that segmented media is fetched through. Thread: any.
void shareProxy(const std::string& proxy);

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_BASE_HTTP_SETTINGS_H_
