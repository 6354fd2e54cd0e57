// Subtitle documents in TTML.
#ifndef PLATFORM_GSTREAMER_URL_TTML_H_
#define PLATFORM_GSTREAMER_URL_TTML_H_

#include <optional>
#include <string_view>
#include <vector>

#include "platform/gstreamer/screen/cue.h"

namespace vexa_gst {

// A larger document is refused. Unit: bytes.
constexpr std::size_t kMaxTtmlSize = std::size_t{4} * 1024 * 1024;

// The cues of a document, ordered by their starts; times are the document's own. A cue that is open
// to its end has `kOpenEnd`. Styles and regions are passed over: what remains is plain text with
// line breaks. Nothing when `document` is not well-formed, is not TTML, has a document type or is
// too large. Thread: any.
std::optional<std::vector<Cue>> readTtml(std::string_view document);

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_TTML_H_
