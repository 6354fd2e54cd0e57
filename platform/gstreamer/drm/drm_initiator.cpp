#include "platform/gstreamer/drm/drm_initiator.h"

#include <utility>

#include "base/mutex.h"

namespace vexa_gst {

namespace {

struct Current {
  vexa::Mutex mutex;
  DrmInitiator initiator VEXA_GUARDED_BY(mutex);
};

// Never destroyed: a DRM system's thread may outlive the end of `main`.
Current& current() {
  static auto& only = *new Current;
  return only;
}

}  // namespace

void setDrmInitiator(DrmInitiator initiator) {
  Current& to = current();
  const vexa::MutexLock lock(to.mutex);
  to.initiator = std::move(initiator);
}

DrmInitiator drmInitiator() {
  Current& from = current();
  const vexa::MutexLock lock(from.mutex);
  return from.initiator;
}

}  // namespace vexa_gst
