#include "platform/gstreamer/url/pending_seek.h"

namespace vexa_gst {

void PendingSeek::queue(const Target& target) {
  if (target.position) {
    queued_.position = target.position;
  }
  if (target.rate) {
    queued_.rate = target.rate;
  }
}

PendingSeek::Target PendingSeek::end() {
  is_active_ = false;
  return std::exchange(queued_, {});
}

}  // namespace vexa_gst
