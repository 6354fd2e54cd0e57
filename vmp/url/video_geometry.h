// Where the video element lies, and how large the picture is that is fitted into it.
#ifndef VMP_URL_VIDEO_GEOMETRY_H_
#define VMP_URL_VIDEO_GEOMETRY_H_

#include <cstdint>

#include "base/mutex.h"
#include "vexa_types.h"
#include "vmp/url/aspect_ratio.h"

namespace vexa {

// The window is the browser's, the size the engine's; each side replaces its own, and whoever fits
// the picture reads both at one moment.
//
// Thread: any. The mutex is a leaf: held for a few assignments, never while anything else is
// called.
class VideoGeometry {
 public:
  struct Values {
    VexaRect window = {0, 0, 0, 0};  // as requested
    uint32_t width = kUnknownSize;   // Unit: display pixels; kUnknownSize before any report
    uint32_t height = kUnknownSize;

    bool operator==(const Values& other) const {
      return window.x == other.window.x && window.y == other.window.y &&
             window.w == other.window.w && window.h == other.window.h && width == other.width &&
             height == other.height;
    }
  };

  void setWindow(const VexaRect& window) VEXA_EXCLUDES(mutex_) {
    const MutexLock lock(mutex_);
    values_.window = window;
  }

  void setSize(uint32_t width, uint32_t height) VEXA_EXCLUDES(mutex_) {
    const MutexLock lock(mutex_);
    values_.width = width;
    values_.height = height;
  }

  Values values() const VEXA_EXCLUDES(mutex_) {
    const MutexLock lock(mutex_);
    return values_;
  }

 private:
  mutable Mutex mutex_;
  Values values_ VEXA_GUARDED_BY(mutex_);
};

}  // namespace vexa

#endif  // VMP_URL_VIDEO_GEOMETRY_H_
