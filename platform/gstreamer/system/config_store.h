// Access to the configuration file for the other parts of this platform.
#ifndef PLATFORM_GSTREAMER_CONFIG_STORE_H_
#define PLATFORM_GSTREAMER_CONFIG_STORE_H_

#include <optional>
#include <string>
#include <string_view>

namespace gst_platform {

// The value of `key` in the file that the environment variable VEXA_CONFIG names, as the file
// stands now. Nothing when the key, the file or the variable is absent.
std::optional<std::string> ReadConfig(std::string_view key);

}  // namespace gst_platform

#endif  // PLATFORM_GSTREAMER_CONFIG_STORE_H_
