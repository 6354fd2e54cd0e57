// What a player reports to the library, ready to be delivered.
#ifndef PLATFORM_GSTREAMER_URL_REPORTS_H_
#define PLATFORM_GSTREAMER_URL_REPORTS_H_

#include <gst/gst.h>

#include <functional>
#include <string>

#include "platform/gstreamer/screen/cue.h"
#include "platform/gstreamer/screen/screen_size.h"
#include "vexa_media_engine.h"

namespace vexa_gst {

// Calls one callback, with a copy of everything it needs; does nothing where the library has
// registered none.
using Report = std::function<void(const VexaMediaPlayerCallbacks&)>;

Report stateReport(VexaMediaPlayerState_e state);
Report errorReport(VexaMediaError_e error);
Report durationReport(GstClockTime duration);
Report frameSizeReport(const FrameSize& size);
Report rateReport(double rate);
Report seekDoneReport();
Report tracksReport(VexaMediaPlayerTrackType_e type);
Report initDataReport(int type, const std::string& data, int request);

struct CueTrackDescription {
  int index;
  int kind;
  std::string id;
  std::string language;
  std::string label;
  const char* mode;  // a constant
};
Report cueTrackReport(const CueTrackDescription& track);
Report cueReport(int track, const Cue& cue);
Report cueTrackRemovalReport(int track);

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_REPORTS_H_
