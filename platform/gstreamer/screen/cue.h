// Text cues.
#ifndef PLATFORM_GSTREAMER_SCREEN_CUE_H_
#define PLATFORM_GSTREAMER_SCREEN_CUE_H_

#include <cstdint>
#include <string>

#include "platform/gstreamer/base/gst_ref.h"

namespace vexa_gst {

// Unit of times: milliseconds from the start of the media.
struct Cue {
  int64_t start = 0;
  int64_t end = 0;
  std::string text;        // as the stream carries it
  bool is_markup = false;  // `text` holds tags and escaped characters
};

// A cue without an end stays until the next one replaces it.
constexpr int64_t kOpenEnd = INT32_MAX;

// Reads the cue in `buffer`, which is passing through `pad`. False when it is not text, or empty.
bool readCue(GstPad* pad, GstBuffer* buffer, Cue* cue);

// The text of `cue` as the drawing element takes it: bounded, valid UTF-8, escaped, without tags.
std::string drawableText(const Cue& cue);

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_SCREEN_CUE_H_
