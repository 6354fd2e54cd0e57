// Ends a body that is too long.
#ifndef PLATFORM_GSTREAMER_URL_LIMIT_CONVERTER_H_
#define PLATFORM_GSTREAMER_URL_LIMIT_CONVERTER_H_

#include <gio/gio.h>

#include <atomic>
#include <cstddef>
#include <memory>

#include "platform/gstreamer/url/box_walker.h"

namespace vexa_gst {

// What happens to a body after its last permitted byte.
enum class AtLimit {
  kEnd,   // it ends there, as if it were complete
  kFail,  // it is an error of the stream
};

// A converter for `GConverterInputStream` that changes nothing up to `size` bytes. A body that is
// still being read when `is_over` becomes true is an error of the stream, and so is what `boxes`
// refuses, unless it is null. The caller owns the converter. Thread: that of the stream.
GConverter* makeLimitConverter(std::size_t size, AtLimit at_limit,
                               std::shared_ptr<const std::atomic<bool>> is_over,
                               std::unique_ptr<BoxWalker> boxes = nullptr);

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_LIMIT_CONVERTER_H_
