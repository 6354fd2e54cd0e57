// Listeners of the browser's, with the recorder in front of them.
#ifndef TRACE_RECORDER_LISTENERS_H_
#define TRACE_RECORDER_LISTENERS_H_

#include "interface/drm_agent.h"
#include "interface/media_player_listener.h"

namespace trace {

// The listener that the library is given in place of `listener`; null for null. There is one for
// each of the browser's, and it lives as long as the process. Thread: any.
vexa::IMediaPlayerListener* tracedListener(vexa::IMediaPlayerListener* listener);
vexa::IVmpDrmAgentListener* tracedListener(vexa::IVmpDrmAgentListener* listener);

}  // namespace trace

#endif  // TRACE_RECORDER_LISTENERS_H_
