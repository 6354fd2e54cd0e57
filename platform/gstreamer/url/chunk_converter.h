// Makes chunks that are garbage an error.
#ifndef PLATFORM_GSTREAMER_URL_CHUNK_CONVERTER_H_
#define PLATFORM_GSTREAMER_URL_CHUNK_CONVERTER_H_

#include <gio/gio.h>

namespace vexa_gst {

// libsoup takes the length of a chunk that is no number for 0, which ends the body. A converter for
// `GConverterInputStream` that changes nothing, and makes it an error of the stream when the
// connection has more to give after the end of the body than lines of a trailer. `connection`,
// which must be a `GPollableInputStream`, is what the chunks are read from; it is held. The caller
// owns the converter. Thread: that of the stream, which never waits here.
GConverter* makeChunkConverter(GInputStream* connection);

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_CHUNK_CONVERTER_H_
