// Frames as they come from outside: identified by their first bytes, and copied.
#ifndef PLATFORM_GSTREAMER_MSE_MSE_FRAME_H_
#define PLATFORM_GSTREAMER_MSE_MSE_FRAME_H_

#include <vector>

#include "platform/gstreamer/base/gst_ref.h"
#include "platform/gstreamer/mse/mse_codecs.h"

namespace vexa_gst {

// How a stream has been described.
struct MseDescription {
  const MseCodecRow* codec = nullptr;  // null: not described
  int rate = 0;                        // Unit: hertz; 0: unknown
  int channels = 0;                    // 0: unknown
};

// What one walk through a frame finds. Meant to be kept and used for one frame after the other.
//
// Thread: one at a time.
class ParsedFrame {
 public:
  // `data` is borrowed: `describe` and `copy` read it.
  void parse(MseCodec codec, const unsigned char* data, size_t size);

  // False for bytes that cannot be a frame of the codec. Codecs without a mark of their own, and
  // streams without a description, accept anything.
  bool isPlausible() const { return is_plausible_; }

  // The caps of a stream by its description and this, its first frame. Null: to be found out. False
  // when the description does not say enough to play such a frame.
  bool describe(const MseDescription& description, GstRef<GstCaps>* caps) const;

  // Copies the frame. H.264 and HEVC with lengths in front of their units get start codes instead,
  // in the same room. Null when memory is out.
  GstRef<GstBuffer> copy() const;

 private:
  void findUnits();

  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
  bool is_plausible_ = false;
  std::vector<size_t> units_;  // offsets of the lengths of units; empty for start codes
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_MSE_MSE_FRAME_H_
