// Repairs how demuxers of segmented media read to the end of a file with an index.
#ifndef PLATFORM_GSTREAMER_URL_INDEX_CONVERTER_H_
#define PLATFORM_GSTREAMER_URL_INDEX_CONVERTER_H_

#include <gio/gio.h>

namespace vexa_gst {

// dashdemux2 ends one segment before the last one that a segment index lists. A converter for
// `GConverterInputStream` that adds an entry without bytes and without a length of time to the
// index when a body ends with one; every other body passes unchanged. The demuxer asks for the
// bytes of that entry only after a seek to the very end. The caller owns the converter. Thread:
// that of the stream.
GConverter* makeIndexConverter();

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_INDEX_CONVERTER_H_
