// PlayReady's documents as this platform reads and writes them.
//
// The formats are PlayReady's (`pssh` box, PlayReady object, rights management header, the shape of
// an AcquireLicense request), the content protection is not: there is no certificate, the request
// is not signed, and the answer carries content keys in the clear. Only this platform's
// licence server answers that way.
#ifndef PLATFORM_GSTREAMER_DRM_DRM_PLAYREADY_H_
#define PLATFORM_GSTREAMER_DRM_DRM_PLAYREADY_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gstreamer/drm/drm_key_store.h"

namespace vexa_gst {

constexpr char kPlayReadyKeySystem[] = "com.microsoft.playready";
// As GStreamer writes protection systems: lower case.
constexpr char kPlayReadySystemId[] = "9a04f079-9840-4286-ab92-e65be0885f95";

// A key that the header names.
struct KeyDescription {
  KeyId id;
  // The first 8 bytes of the id, in the byte order of the header, encrypted by the key itself.
  // Absent in many headers; where present it detects a wrong key.
  std::optional<std::array<uint8_t, 8>> checksum;
};

struct RightsHeader {
  std::string xml;     // the whole WRMHEADER element, UTF-8
  std::string la_url;  // empty when the header names none
  std::vector<KeyDescription> keys;
};

// The PlayReady object inside the first `pssh` box of PlayReady in `boxes`; borrowed from there.
// Nothing when a box before it is damaged, or above 16 MiB of boxes.
std::optional<std::string_view> playReadyObjectOfBoxes(std::string_view boxes);

// The rights management header of a PlayReady object; nothing when the object is damaged or above
// 1 MiB.
std::optional<RightsHeader> readPlayReadyObject(std::string_view object);

// Whether `key` is the one that the description has been made for; true without a checksum.
bool matches(const KeyDescription& description, const ContentKey& key);

// A SOAP envelope that requests the licence of `header`.
std::string licenceRequest(const RightsHeader& header, const std::string& custom_data);

// The content keys of a licence server's answer; empty when there are none in it.
std::vector<KeyEntry> keysOfAnswer(std::string_view answer);

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_DRM_DRM_PLAYREADY_H_
