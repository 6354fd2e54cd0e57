// What the framework's errors mean to the library.
#ifndef PLATFORM_GSTREAMER_BASE_ERROR_MAP_H_
#define PLATFORM_GSTREAMER_BASE_ERROR_MAP_H_

#include <gst/gst.h>

#include "vexa_types.h"

namespace vexa_gst {

// No HTTP response has been seen.
constexpr int kNoHttpStatus = -1;

// Maps an HTTP status. 0 is how the framework writes down a connection that was never made.
// `VEXA_MEDIA_ERROR_NONE` for a status that is no failure.
VexaMediaError_e errorOfHttpStatus(int status);

// Maps an error message. `is_network`: the media comes from a server. `http_status`: the last one
// that was seen, for messages that carry none.
VexaMediaError_e errorOfMessage(GstMessage* message, bool is_network, int http_status);

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_BASE_ERROR_MAP_H_
