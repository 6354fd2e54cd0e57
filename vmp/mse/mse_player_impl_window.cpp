#include "log/browser_log.h"
#include "vmp/mse/mse_player_impl.h"

namespace vexa {

// A window that begins left of or above the screen is clipped to it. The field keeps what was
// reached when a window is refused half way.
int VmpMseImpl::setVideoWindow(const VexaRect& rect, bool /*reserved*/) {
  BLOG_SCOPE(this, "enter.", " x:", rect.x, " y:", rect.y, " w:", rect.w, " h:", rect.h);
  window_ = rect;
  bool adjusted = false;
  if (window_.x < 0) {
    if (int64_t{window_.w} <= -int64_t{window_.x}) {  // also when nothing at all would be left
      BLOG_FAILURE(this, "x is negative and w is less than the absolute value of x, its invalid");
      return kFailed;
    }
    window_.w += window_.x;
    window_.x = 0;
    adjusted = true;
  }
  if (window_.y < 0) {
    if (int64_t{window_.h} <= -int64_t{window_.y}) {
      BLOG_FAILURE(this, "y is negative and h is less than the absolute value of y, its invalid");
      return kFailed;
    }
    window_.h += window_.y;
    window_.y = 0;
    adjusted = true;
  }
  if (adjusted) {
    // "native" means negative; readers of logs know the line that way.
    BLOG_INFO(this, "x or y is native, do adjust: x=", window_.x, ", y=", window_.y,
              ", w=", window_.w, ", h=", window_.h);
  }
  if (vexa_mse_player_set_video_rect(engine_.load(), &window_) != 0) {
    BLOG_FAILURE(this, "call vexa_mse_player_set_video_rect fail.");
    return kFailed;
  }
  return kOk;
}

int VmpMseImpl::getVideoWindow(VexaRect* rect) {
  BLOG_SCOPE(this, "enter.", " x:", window_.x, " y:", window_.y, " w:", window_.w,
             " h:", window_.h);
  if (rect == nullptr) {
    return kFailed;
  }
  *rect = window_;
  return kOk;
}

}  // namespace vexa
