#include "vmp/url/vmp_impl.h"

namespace vexa {

int VmpImpl::setVideoWindow(const VexaRect& rect, bool /*reserved*/) {
  MLOG_INFO("window x:%d y:%d w:%d h:%d", rect.x, rect.y, rect.w, rect.h);
  geometry_.setWindow(rect);
  return UpdateVideoWindowByAspectRatio();
}

int VmpImpl::getVideoWindow(VexaRect* rect) {
  if (rect == nullptr) {
    return kFailed;
  }
  const VexaRect window = geometry_.values().window;
  MLOG_INFO("x:%d, y:%d, w:%d, h:%d", window.x, window.y, window.w, window.h);
  *rect = window;
  return kOk;
}

int VmpImpl::saveVideoSize(unsigned int width, unsigned int height) {
  MLOG_INFO("width:%u, height:%u", width, height);
  geometry_.setSize(width, height);
  return UpdateVideoWindowByAspectRatio();
}

int VmpImpl::UpdateVideoWindowByAspectRatio() {
  for (;;) {
    const VideoGeometry::Values video = geometry_.values();
    const FittedWindow fitted = fitVideoWindow(video.window, video.width, video.height);
    if (fitted.compared) {
      MLOG_INFO("layout_ratio:%f video_ratio:%f", fitted.layout_ratio, fitted.video_ratio);
    }
    if (fitted.changed) {
      MLOG_INFO("new video window (x:%d, y:%d, w:%d, h:%d)", fitted.rect.x, fitted.rect.y,
                fitted.rect.w, fitted.rect.h);
    }
    const int result = sendVideoRect(fitted.rect);
    // The page moves the element while the engine reports a size: the last sender has to have
    // seen both, or an outdated rectangle would stay on screen. A size that is reported inside the
    // call is fitted by its own report first and by this loop again; the engine's second call with
    // the same rectangle is harmless, a lock held across the first one would not be.
    if (video == geometry_.values()) {
      return resultOf(result);
    }
  }
}

int VmpImpl::sendVideoRect(const VexaRect& rect) {
  return vexa_media_player_set_video_rect(engine_.load(), &rect, 1);
}

}  // namespace vexa
