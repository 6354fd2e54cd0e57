#include "vmp/url/vmp_impl.h"

namespace vexa {
namespace {

bool same(const VexaRect& a, const VexaRect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

}  // namespace

int VmpImpl::setVideoWindow(const VexaRect& rect, bool /*reserved*/) {
  MLOG_INFO("window x:%d y:%d w:%d h:%d", rect.x, rect.y, rect.w, rect.h);
  window_.store(rect);
  return UpdateVideoWindowByAspectRatio();
}

int VmpImpl::getVideoWindow(VexaRect* rect) {
  if (rect == nullptr) {
    return kFailed;
  }
  const VexaRect window = window_.load();
  MLOG_INFO("x:%d, y:%d, w:%d, h:%d", window.x, window.y, window.w, window.h);
  *rect = window;
  return kOk;
}

int VmpImpl::saveVideoSize(unsigned int width, unsigned int height) {
  MLOG_INFO("width:%u, height:%u", width, height);
  video_size_.store(packSize(width, height));
  return UpdateVideoWindowByAspectRatio();
}

int VmpImpl::UpdateVideoWindowByAspectRatio() {
  for (;;) {
    const VexaRect window = window_.load();
    const uint64_t size = video_size_.load();
    const FittedWindow fitted = fitVideoWindow(window, widthOf(size), heightOf(size));
    if (fitted.compared) {
      MLOG_INFO("layout_ratio:%f video_ratio:%f", fitted.layout_ratio, fitted.video_ratio);
    }
    if (fitted.changed) {
      MLOG_INFO("new video window (x:%d, y:%d, w:%d, h:%d)", fitted.rect.x, fitted.rect.y,
                fitted.rect.w, fitted.rect.h);
    }
    const int result = sendVideoRect(fitted.rect);
    // The page moves the element while the engine reports a size: whoever sends last has to have
    // seen both, or an outdated rectangle would stay on screen.
    if (same(window, window_.load()) && size == video_size_.load()) {
      return answer(result);
    }
  }
}

int VmpImpl::sendVideoRect(const VexaRect& rect) {
  return vexa_media_player_set_video_rect(engine_.load(), &rect, 1);
}

}  // namespace vexa
