// Keeps a download that fills its gaps from losing what a demuxer asks for meanwhile.
#ifndef PLATFORM_GSTREAMER_URL_DOWNLOAD_GAP_H_
#define PLATFORM_GSTREAMER_URL_DOWNLOAD_GAP_H_

#include <gst/gst.h>

namespace vexa_gst {

// When a downloadbuffer has received the end of a file it seeks to the first gap by itself. One of
// GStreamer 1.22 ignores a read that comes before that seek is through, and the reader then waits
// until the download gets there, which on a slow line is most of the file. Demuxers read the end of
// a file in several small pieces, so that is common.
//
// `download_buffer`: from now on its reader looks again after each such seek, and seeks itself
// where it must. Thread: any, before data flow.
void watchGaps(GstElement* download_buffer);

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_DOWNLOAD_GAP_H_
