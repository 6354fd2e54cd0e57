// Holds a document back until all of it is there.
#ifndef PLATFORM_GSTREAMER_URL_DOCUMENT_CONVERTER_H_
#define PLATFORM_GSTREAMER_URL_DOCUMENT_CONVERTER_H_

#include <gio/gio.h>

#include <atomic>
#include <memory>

#include "platform/gstreamer/url/header_ranges.h"

namespace vexa_gst {

// A converter for `GConverterInputStream`: what comes out of it is `safeDocument` of what goes in,
// once that is complete, or a text that is no document at all. One that is too large ends as soon
// as it is; one that takes more than 15 s from its first byte, or that is still being read when
// `is_over` becomes true, is an error of the stream. `headers` gets the ranges of a manifest; null:
// no one asks for them. The caller owns the converter. Thread: that of the stream.
GConverter* makeDocumentConverter(std::shared_ptr<const std::atomic<bool>> is_over,
                                  std::shared_ptr<HeaderRanges> headers = nullptr);

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_DOCUMENT_CONVERTER_H_
