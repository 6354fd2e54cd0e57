// The lengths of the segments of a DASH manifest.
#ifndef PLATFORM_GSTREAMER_URL_MANIFEST_LENGTHS_H_
#define PLATFORM_GSTREAMER_URL_MANIFEST_LENGTHS_H_

#include <libxml/tree.h>

namespace vexa_gst {

// False when a manifest, or a part that one links to, has a segment of no length: none is stated,
// or it is no number, less than a nanosecond or beyond all times. dashdemux2 of GStreamer 1.22
// divides by such a length, or asserts that there is none.
bool hasUsableLengths(const xmlNode* root);

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_MANIFEST_LENGTHS_H_
