#include "platform/gstreamer/screen/screen_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/gstreamer/screen/screen.h"
#include "platform/gstreamer/screen/screen_image.h"

namespace vexa_gst {

namespace {

constexpr VexaRect kWholeScreen{0, 0, kScreenWidth, kScreenHeight};

constexpr int kUnchanged = 1;

bool equal(const VexaRect& a, const VexaRect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// The part of `rect` that lies on the screen.
VexaRect onScreen(const VexaRect& rect) {
  const int left = std::max(rect.x, 0);
  const int top = std::max(rect.y, 0);
  const int right = static_cast<int>(std::min<int64_t>(int64_t{rect.x} + rect.w, kScreenWidth));
  const int bottom = static_cast<int>(std::min<int64_t>(int64_t{rect.y} + rect.h, kScreenHeight));
  return {left, top, right - left, bottom - top};
}

constexpr int kPixelBytes = 4;
constexpr int kRowBytes = kScreenWidth * kPixelBytes;

// A part of the screen as a picture of its own, whose rows lie in the screen's.
GstVideoInfo partInfo(const VexaRect& part) {
  GstVideoInfo info;
  gst_video_info_init(&info);
  gst_video_info_set_format(&info, GST_VIDEO_FORMAT_RGBA, static_cast<guint>(part.w),
                            static_cast<guint>(part.h));
  GST_VIDEO_INFO_PLANE_STRIDE(&info, 0) = kRowBytes;
  GST_VIDEO_INFO_SIZE(&info) =
      static_cast<gsize>(part.h - 1) * kRowBytes + static_cast<gsize>(part.w) * kPixelBytes;
  return info;
}

void paintBlack(unsigned char* rgba) {
  constexpr uint32_t kOpaqueBlack = GUINT32_FROM_LE(0xFF000000u);
  auto* pixels = reinterpret_cast<uint32_t*>(rgba);
  std::fill_n(pixels, kScreenWidth * kScreenHeight, kOpaqueBlack);
}

}  // namespace

int ScreenReader::read(GstSample* sample, const VexaRect& rect, unsigned char* rgba,
                       unsigned int* serial, VexaRect* changed) {
  const vexa::MutexLock lock(mutex_);
  GstBuffer* const frame =
      sample != nullptr && isOnScreen(rect) ? gst_sample_get_buffer(sample) : nullptr;
  const VexaRect shown = frame != nullptr ? rect : VexaRect{};
  if (serial_ == 0 || frame != frame_.get() || !equal(shown, rect_)) {
    ++serial_;
    if (serial_ == 1 || !equal(shown, rect_)) {
      placed_at_ = serial_;
    }
    frame_.reset(frame != nullptr ? gst_buffer_ref(frame) : nullptr);
    rect_ = shown;
  }
  if (*serial == serial_) {
    return kUnchanged;
  }
  // A host that has a frame at the same place has the black around it, too.
  const bool border_is_there = *serial >= placed_at_ && frame_ != nullptr;
  if (!border_is_there) {
    paintBlack(rgba);
  }
  *changed = border_is_there ? onScreen(rect_) : kWholeScreen;
  if (frame_ != nullptr && (!prepareConverter(sample, rect_) || !convert(frame_.get(), rgba))) {
    return -1;
  }
  *serial = serial_;
  return 0;
}

// A converter is dear to make: it is kept while frames and place are alike.
bool ScreenReader::prepareConverter(GstSample* sample, const VexaRect& rect) {
  GstVideoInfo info;
  if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) == FALSE) {
    return false;
  }
  if (converter_ != nullptr && gst_video_info_is_equal(&info, &frame_info_) != FALSE &&
      equal(rect, converter_rect_)) {
    return true;
  }
  // Beyond its own part a converter leaves what it has computed last: it gets no more than that.
  GstVideoInfo part = partInfo(onScreen(rect));
  part.fps_n = info.fps_n;  // the converter insists on equal ones
  part.fps_d = info.fps_d;
  GstStructure* options = placementOptions(rect, info);
  gst_structure_set(options, GST_VIDEO_CONVERTER_OPT_DEST_X, G_TYPE_INT, 0,
                    GST_VIDEO_CONVERTER_OPT_DEST_Y, G_TYPE_INT, 0, nullptr);
  converter_.reset(gst_video_converter_new(&info, &part, options));
  frame_info_ = info;
  converter_rect_ = rect;
  return converter_ != nullptr;
}

bool ScreenReader::convert(GstBuffer* frame, unsigned char* rgba) {
  const VexaRect part = onScreen(rect_);
  GstVideoInfo part_info = partInfo(part);
  const gsize size = GST_VIDEO_INFO_SIZE(&part_info);
  unsigned char* const first =
      rgba + ptrdiff_t{part.y} * kRowBytes + ptrdiff_t{part.x} * kPixelBytes;
  GstRef<GstBuffer> screen(gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_NO_SHARE, first, size, 0,
                                                       size, nullptr, nullptr));
  GstVideoFrame from;
  GstVideoFrame to;
  if (gst_video_frame_map(&from, &frame_info_, frame, GST_MAP_READ) == FALSE) {
    return false;
  }
  const bool mapped = gst_video_frame_map(&to, &part_info, screen.get(), GST_MAP_WRITE) != FALSE;
  if (mapped) {
    gst_video_converter_frame(converter_.get(), &from, &to);
    gst_video_frame_unmap(&to);
  }
  gst_video_frame_unmap(&from);
  return mapped;
}

}  // namespace vexa_gst
