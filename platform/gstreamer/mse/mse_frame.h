// Frames as they come from outside: told apart by their first bytes, and copied.
#ifndef PLATFORM_GSTREAMER_MSE_MSE_FRAME_H_
#define PLATFORM_GSTREAMER_MSE_MSE_FRAME_H_

#include "platform/gstreamer/base/gst_ref.h"
#include "platform/gstreamer/mse/mse_codecs.h"

namespace vexa_gst {

// How a stream has been described.
struct MseDescription {
  const MseCodecRow* codec = nullptr;  // null: not described
  int rate = 0;                        // Unit: hertz; 0: not told
  int channels = 0;                    // 0: not told
};

// False for bytes that cannot be a frame of `codec`. Codecs without a mark of their own, and
// streams that nobody has described, take anything.
bool isPlausibleFrame(MseCodec codec, const unsigned char* data, size_t size);

// The caps of a stream by its description and its first frame. Null: to be found out. False when
// the description does not say enough to play such a frame.
bool describeFrames(const MseDescription& description, const unsigned char* data, size_t size,
                    GstRef<GstCaps>* caps);

// Copies a frame. H.264 and HEVC with lengths in front of their units get start codes instead, in
// the same room. Null when memory is out.
GstRef<GstBuffer> copyFrame(MseCodec codec, const unsigned char* data, size_t size);

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_MSE_MSE_FRAME_H_
