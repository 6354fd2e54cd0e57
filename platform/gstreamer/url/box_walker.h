// The boxes of ISO media that a DASH demuxer looks into.
#ifndef PLATFORM_GSTREAMER_URL_BOX_WALKER_H_
#define PLATFORM_GSTREAMER_URL_BOX_WALKER_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace vexa_gst {

// Walks along the outermost boxes of a segment, header or index as it comes in. dashdemux2 of
// GStreamer 1.22 asserts what a server may well break: that only media data is without a length,
// that a fragment's header is followed by its data, that an index has entries and their lengths are
// not 0, that no fragment comes with a header. What does not begin with a box is not looked at.
class BoxWalker {
 public:
  // `may_have_media`: false for a header or an index, which has no fragments.
  explicit BoxWalker(bool may_have_media = true) : may_have_media_(may_have_media) {}

  // The next bytes. False: the demuxer must not see them.
  bool walk(const char* data, std::size_t size);

  // False: the body must not end here.
  bool canEnd() const { return !awaits_data_; }

 private:
  bool enterBox();
  bool isUsableIndex() const;

  const bool may_have_media_;
  std::string header_;
  std::string index_;       // the payload of an index, while it comes in
  std::uint64_t left_ = 0;  // of the present box; Unit: bytes.
  bool is_in_index_ = false;
  bool is_first_ = true;
  bool is_over_ = false;      // nothing of interest follows
  bool awaits_data_ = false;  // after the header of a fragment
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_BOX_WALKER_H_
