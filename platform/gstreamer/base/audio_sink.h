// Where sound goes.
#ifndef PLATFORM_GSTREAMER_BASE_AUDIO_SINK_H_
#define PLATFORM_GSTREAMER_BASE_AUDIO_SINK_H_

#include "platform/gstreamer/base/gst_ref.h"

namespace vexa_gst {

// A sink on the sound card or the sound server where there is one that opens, else one that plays
// in real time without sound. Never null unless plugins are missing. Thread: any.
GstRef<GstElement> makeAudioSink();

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_BASE_AUDIO_SINK_H_
