// Detects a wrong key by decoding one sample.
#ifndef PLATFORM_GSTREAMER_DRM_DECODE_PROBE_H_
#define PLATFORM_GSTREAMER_DRM_DECODE_PROBE_H_

#include <gst/gst.h>

namespace vexa_gst {

// Decodes one sample on its own and looks for errors. A wrong key yields noise, which
// the pipeline's decoders conceal as well as they can, without an error. True when the sample
// cannot be judged: its codec is none of those known here, or nothing can be decoded from it alone.
bool decodesCleanly(GstCaps* media, const guint8* data, gsize size);

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_DRM_DECODE_PROBE_H_
