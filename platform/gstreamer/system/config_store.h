// Access to the configuration file for the other parts of this platform.
#ifndef PLATFORM_GSTREAMER_SYSTEM_CONFIG_STORE_H_
#define PLATFORM_GSTREAMER_SYSTEM_CONFIG_STORE_H_

#include <optional>
#include <string>
#include <string_view>

namespace vexa_gst {

// The value of `key` in the file that the environment variable VEXA_CONFIG names, as the file
// stands now. Nothing when the key, the file or the variable is absent.
std::optional<std::string> readConfig(std::string_view key);

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_SYSTEM_CONFIG_STORE_H_
