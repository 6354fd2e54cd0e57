#include "platform/gstreamer/screen/screen_image.h"

#include <gst/video/video.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/gstreamer/screen/screen_size.h"

namespace vexa_gst {

namespace {

constexpr GstClockTime kEncodeTimeout = 5 * GST_SECOND;
constexpr unsigned kOpaqueBlack = 0xFF000000u;

// A span of the frame that lands on a span of the screen. Unit: pixels.
struct Span {
  int source_start;
  int source_size;
  int target_start;
  int target_size;
};

// Cuts what lies beyond the screen off both ends, in the frame as on the screen.
Span clip(int start, int size, int screen, int frame) {
  const int first = std::max(start, 0);
  const int last = static_cast<int>(std::min<int64_t>(int64_t{start} + size, screen));
  const double scale = static_cast<double>(frame) / size;
  const int source_first = static_cast<int>((static_cast<double>(first) - start) * scale);
  const int source_size = static_cast<int>((last - first) * scale);
  return {std::clamp(source_first, 0, frame - 1),
          std::clamp(source_size, 1, frame - std::clamp(source_first, 0, frame - 1)), first,
          last - first};
}

GstStructure* placement(const Span& across, const Span& down) {
  return gst_structure_new("placement", GST_VIDEO_CONVERTER_OPT_SRC_X, G_TYPE_INT,
                           across.source_start, GST_VIDEO_CONVERTER_OPT_SRC_WIDTH, G_TYPE_INT,
                           across.source_size, GST_VIDEO_CONVERTER_OPT_SRC_Y, G_TYPE_INT,
                           down.source_start, GST_VIDEO_CONVERTER_OPT_SRC_HEIGHT, G_TYPE_INT,
                           down.source_size, GST_VIDEO_CONVERTER_OPT_DEST_X, G_TYPE_INT,
                           across.target_start, GST_VIDEO_CONVERTER_OPT_DEST_WIDTH, G_TYPE_INT,
                           across.target_size, GST_VIDEO_CONVERTER_OPT_DEST_Y, G_TYPE_INT,
                           down.target_start, GST_VIDEO_CONVERTER_OPT_DEST_HEIGHT, G_TYPE_INT,
                           down.target_size, GST_VIDEO_CONVERTER_OPT_FILL_BORDER, G_TYPE_BOOLEAN,
                           TRUE, GST_VIDEO_CONVERTER_OPT_BORDER_ARGB, G_TYPE_UINT, kOpaqueBlack,
                           nullptr);
}

bool stretch(GstSample* sample, const VexaRect& rect, GstVideoInfo screen_info, GstBuffer* screen) {
  GstVideoInfo frame_info;
  GstBuffer* frame = gst_sample_get_buffer(sample);
  if (frame == nullptr ||
      gst_video_info_from_caps(&frame_info, gst_sample_get_caps(sample)) == FALSE) {
    return false;
  }
  // A still image has no frame rate, but the converter insists on equal ones.
  screen_info.fps_n = frame_info.fps_n;
  screen_info.fps_d = frame_info.fps_d;
  GstVideoConverter* converter =
      gst_video_converter_new(&frame_info, &screen_info, placementOptions(rect, frame_info));
  if (converter == nullptr) {
    return false;
  }
  GstVideoFrame from;
  GstVideoFrame to;
  bool mapped = gst_video_frame_map(&from, &frame_info, frame, GST_MAP_READ) == TRUE;
  if (mapped) {
    mapped = gst_video_frame_map(&to, &screen_info, screen, GST_MAP_WRITE) == TRUE;
    if (mapped) {
      gst_video_converter_frame(converter, &from, &to);
      gst_video_frame_unmap(&to);
    }
    gst_video_frame_unmap(&from);
  }
  gst_video_converter_free(converter);
  return mapped;
}

}  // namespace

bool isOnScreen(const VexaRect& rect) {
  return rect.w > 0 && rect.h > 0 && rect.x < kScreenWidth && rect.y < kScreenHeight &&
         int64_t{rect.x} + rect.w > 0 && int64_t{rect.y} + rect.h > 0;
}

GstStructure* placementOptions(const VexaRect& rect, const GstVideoInfo& frame) {
  return placement(clip(rect.x, rect.w, kScreenWidth, GST_VIDEO_INFO_WIDTH(&frame)),
                   clip(rect.y, rect.h, kScreenHeight, GST_VIDEO_INFO_HEIGHT(&frame)));
}

GstRef<GstSample> composeScreen(GstSample* sample, const VexaRect& rect) {
  GstVideoInfo info;
  gst_video_info_init(&info);
  gst_video_info_set_format(&info, GST_VIDEO_FORMAT_RGB, kScreenWidth, kScreenHeight);
  GstRef<GstBuffer> screen(gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr));
  if (screen == nullptr) {
    return nullptr;
  }
  gst_buffer_memset(screen.get(), 0, 0, GST_VIDEO_INFO_SIZE(&info));
  const bool has_frame = sample != nullptr && isOnScreen(rect);
  if (has_frame && !stretch(sample, rect, info, screen.get())) {
    return nullptr;
  }
  GstRef<GstCaps> caps(gst_video_info_to_caps(&info));
  return GstRef<GstSample>(gst_sample_new(screen.get(), caps.get(), nullptr, nullptr));
}

bool writePng(GstSample* sample, const std::string& path) {
  GstRef<GstCaps> caps(gst_caps_new_empty_simple("image/png"));
  GError* raw_error = nullptr;
  GstRef<GstSample> png(gst_video_convert_sample(sample, caps.get(), kEncodeTimeout, &raw_error));
  GstRef<GError> error(raw_error);
  GstMapInfo map;
  if (png == nullptr ||
      gst_buffer_map(gst_sample_get_buffer(png.get()), &map, GST_MAP_READ) == FALSE) {
    return false;
  }
  // Written next to the target and renamed, so that no reader sees half an image.
  const std::string part = path + ".part";
  std::ofstream file(part, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(map.data), static_cast<std::streamsize>(map.size));
  file.close();
  gst_buffer_unmap(gst_sample_get_buffer(png.get()), &map);
  if (file.good() && std::rename(part.c_str(), path.c_str()) == 0) {
    return true;
  }
  std::remove(part.c_str());
  return false;
}

}  // namespace vexa_gst
