// Elements that enter a pipeline while frames flow.
#ifndef PLATFORM_GSTREAMER_BASE_PAD_INSERT_H_
#define PLATFORM_GSTREAMER_BASE_PAD_INSERT_H_

#include "platform/gstreamer/base/gst_ref.h"

namespace vexa_gst {

// Puts `element` between `pad`, a source pad, and its peer, whose element is in a bin. False, with
// everything as it was: there is no such peer.
//
// Thread: the streaming thread of `pad`, in a probe of `pad` for buffers or in one for events that
// have yet to reach `pad`: it sends its caps and segment again to the peer that it has when the
// probe returns. The bin cannot be stopped in between, that waits for this thread.
bool insertBehind(GstPad* pad, GstElement* element, const char* input = "sink");

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_BASE_PAD_INSERT_H_
