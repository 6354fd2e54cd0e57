#include "platform/gstreamer/system/fonts.h"

#include <fontconfig/fontconfig.h>

namespace vexa_gst {

std::string registerFont(const std::string& path) {
  const auto* file = reinterpret_cast<const FcChar8*>(path.c_str());
  int faces = 0;
  FcPattern* pattern = FcFreeTypeQuery(file, 0, nullptr, &faces);
  if (pattern == nullptr) {
    return {};
  }
  FcChar8* family = nullptr;
  std::string name;
  if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) == FcResultMatch) {
    name = reinterpret_cast<const char*>(family);
  }
  FcPatternDestroy(pattern);
  return FcConfigAppFontAddFile(nullptr, file) == FcTrue ? name : std::string();
}

}  // namespace vexa_gst
