#include "platform/gstreamer/base/http_settings.h"

#include <cstdlib>

namespace vexa_gst {

namespace {
// Shorter than the framework's 15 s: a server that is gone is to be reported within that time.
constexpr unsigned kHttpTimeoutSeconds = 8;
}  // namespace

void applyHttpSettings(GstElement* source, const HttpSettings& settings) {
  if (!settings.user_agent.empty() && hasProperty(source, "user-agent")) {
    g_object_set(source, "user-agent", settings.user_agent.c_str(), nullptr);
  }
  if (!settings.proxy.empty() && hasProperty(source, "proxy")) {
    g_object_set(source, "proxy", settings.proxy.c_str(), nullptr);
  }
  if (!settings.headers.empty() && hasProperty(source, "extra-headers")) {
    GstStructure* headers = gst_structure_new_empty("extra-headers");
    for (const auto& [name, value] : settings.headers) {
      gst_structure_set(headers, name.c_str(), G_TYPE_STRING, value.c_str(), nullptr);
    }
    g_object_set(source, "extra-headers", headers, nullptr);
    gst_structure_free(headers);
  }
  if (hasProperty(source, "proxy") && hasProperty(source, "timeout")) {
    g_object_set(source, "timeout", kHttpTimeoutSeconds, nullptr);
  }
}

// Segmented media is fetched by sessions of the framework's own, which know no proxy but that of
// the environment. The setting belongs to the box, not to a player, so it is the same for all of
// them, and it is written once: `setenv` is not safe next to a `getenv` in another thread.
void shareProxy(const std::string& proxy) {
  for (const char* name : {"http_proxy", "https_proxy"}) {
    const char* present = std::getenv(name);
    if (present == nullptr || proxy != present) {
      setenv(name, proxy.c_str(), 1);
    }
  }
}

}  // namespace vexa_gst
