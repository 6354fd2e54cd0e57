// Fonts for the text that this platform draws.
#ifndef PLATFORM_GSTREAMER_SYSTEM_FONTS_H_
#define PLATFORM_GSTREAMER_SYSTEM_FONTS_H_

#include <string>

namespace vexa_gst {

// Makes the font file `path` usable in this process and returns its family name; empty when it is
// no font. Thread: any.
std::string registerFont(const std::string& path);

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_SYSTEM_FONTS_H_
