// The size of the screen, and of the media's frames on it.
#ifndef PLATFORM_GSTREAMER_SCREEN_SCREEN_SIZE_H_
#define PLATFORM_GSTREAMER_SCREEN_SCREEN_SIZE_H_

namespace vexa_gst {

// Unit: pixels.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;

// The coded size of a frame. Unit: pixels.
struct FrameSize {
  int width = 0;
  int height = 0;
  double pixel_aspect_ratio = 1.0;

  bool operator==(const FrameSize& other) const {
    return width == other.width && height == other.height &&
           pixel_aspect_ratio == other.pixel_aspect_ratio;
  }
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_SCREEN_SCREEN_SIZE_H_
