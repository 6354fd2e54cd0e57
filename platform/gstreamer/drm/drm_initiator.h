// What a page has set in place of the licence server and the custom data of a media's header.
#ifndef PLATFORM_GSTREAMER_DRM_DRM_INITIATOR_H_
#define PLATFORM_GSTREAMER_DRM_DRM_INITIATOR_H_

#include <string>

namespace vexa_gst {

// An empty text replaces nothing.
struct DrmInitiator {
  std::string la_url;
  std::string custom_data;
};

// One for the process: the library hands the page's texts to the player at load, and the DRM system
// makes the request. Thread: any.
void setDrmInitiator(DrmInitiator initiator);
DrmInitiator drmInitiator();

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_DRM_DRM_INITIATOR_H_
