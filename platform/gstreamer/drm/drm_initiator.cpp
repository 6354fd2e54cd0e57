#include "platform/gstreamer/drm/drm_initiator.h"

#include <mutex>
#include <utility>

namespace vexa_gst {

namespace {

struct Current {
  std::mutex mutex;
  DrmInitiator initiator;
};

// Never destroyed: a DRM system's thread may outlive the end of `main`.
Current& current() {
  static auto& only = *new Current;
  return only;
}

}  // namespace

void setDrmInitiator(DrmInitiator initiator) {
  const std::lock_guard<std::mutex> lock(current().mutex);
  current().initiator = std::move(initiator);
}

DrmInitiator drmInitiator() {
  const std::lock_guard<std::mutex> lock(current().mutex);
  return current().initiator;
}

}  // namespace vexa_gst
