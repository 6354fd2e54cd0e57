// The text cues of one load, as the library gets to know them.
#ifndef PLATFORM_GSTREAMER_URL_CUE_TRACKS_H_
#define PLATFORM_GSTREAMER_URL_CUE_TRACKS_H_

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/gstreamer/url/reports.h"
#include "platform/gstreamer/url/track_selection.h"

namespace vexa_gst {

// Announces each subtitle stream once and each cue once, however often seeks and loops bring it
// back, and no cue before its track. Not synchronised.
class CueTracks {
 public:
  // The reports of the tracks that have become known. `drawn`: the viewer has switched subtitles
  // on.
  std::vector<Report> announce(const TrackSelection& tracks, bool drawn);

  // The report of a cue in the stream `stream_id`; none for one that waits, is known or hidden.
  std::optional<Report> add(const TrackSelection& tracks, const std::string& stream_id,
                            const Cue& cue);

  // The announced tracks, which are none any more.
  std::vector<int> takeAnnounced() { return std::exchange(announced_, {}); }

 private:
  std::vector<int> announced_;
  std::set<std::string> reported_;
  std::vector<std::pair<std::string, Cue>> early_;  // received before their track was announced
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_CUE_TRACKS_H_
