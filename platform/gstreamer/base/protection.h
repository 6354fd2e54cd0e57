// What a player that loads protected media needs of the DRM systems, without knowing them.
#ifndef PLATFORM_GSTREAMER_BASE_PROTECTION_H_
#define PLATFORM_GSTREAMER_BASE_PROTECTION_H_

#include <gst/gst.h>

#include <cstdint>
#include <string>

namespace vexa_gst {

// Thread: any, for every function.
struct Protection {
  // Makes the decryptor known to automatic plugging. After `gst_init`; repeated calls do nothing.
  void (*register_decryptor)();

  // Whether the system of the handle `drm_system` has that session open.
  bool (*has_session)(uintptr_t drm_system, const void* session, int session_size);

  // The page's licence server and custom data, which replace those of the media's header; empty
  // texts replace nothing. They hold for the process until a DRM system is destroyed.
  void (*set_initiator)(const std::string& la_url, const std::string& custom_data);

  // Takes protection data out of an element message, with the type code that `drm_init_data`
  // reports; false when the message is another one. Each stream of a media posts the same data.
  bool (*read_init_data)(GstMessage* message, int* type, std::string* data);
};

// Provides the functions, while the library is being opened. `functions` is borrowed for good.
// The result lets a constant's initialiser make the call.
bool provideProtection(const Protection* functions);

const Protection& protection();

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_BASE_PROTECTION_H_
