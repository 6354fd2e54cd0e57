// The tracks of one load and which of them are in use.
#ifndef PLATFORM_GSTREAMER_URL_TRACK_SELECTION_H_
#define PLATFORM_GSTREAMER_URL_TRACK_SELECTION_H_

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/gstreamer/base/engine_options.h"
#include "platform/gstreamer/screen/subtitle_overlay.h"
#include "platform/gstreamer/url/tracks.h"

namespace vexa_gst {

// One stream of each kind flows, and a subtitle file can take the place of the subtitle stream. A
// kind can be hidden while its stream flows on, because playbin3 loses the end of stream of a kind
// that was switched off and on. Not synchronised.
class TrackSelection {
 public:
  explicit TrackSelection(const PlayedKinds& kinds)
      : is_played_{{kinds.video, kinds.audio, true}} {}

  const TrackList& list() const { return tracks_; }

  // Takes over the streams of a collection. Several come while the media is examined; until the
  // tracks are announced the last one counts, afterwards each one adds to the list. Returns the
  // kinds that changed, as bits 1 << type.
  unsigned update(GstStreamCollection* collection);
  void addExternal(Track track) { tracks_.addExternal(std::move(track)); }

  // From here on the library knows the tracks, and their indices stay.
  void announce() { is_announced_ = true; }
  bool isAnnounced() const { return is_announced_; }

  // The stream of a kind that flows; `kNoTrack` for none.
  int current(VexaMediaPlayerTrackType_e type) const { return current_[slot(type)]; }
  void setCurrent(VexaMediaPlayerTrackType_e type, int index) { current_[slot(type)] = index; }
  unsigned currentCount() const;

  // False for a kind that is left out: its stream flows until the media has been prerolled.
  bool isPlayed(VexaMediaPlayerTrackType_e type) const { return is_played_[slot(type)]; }

  // True for media whose streams are all of such kinds.
  bool isAllLeftOut() const;

  // The audio track that suits the viewer best; `kNoTrack` when there is none to play.
  int preferredAudio(const TrackPreferences& preferences) const;

  // The framework's ids of the streams that flow, hidden ones included.
  std::vector<std::string> streamIds() const;

  bool isHidden(VexaMediaPlayerTrackType_e type) const { return hidden_[slot(type)]; }
  void setHidden(VexaMediaPlayerTrackType_e type, bool hidden) { hidden_[slot(type)] = hidden; }

  // The index of the subtitle file in use; `kNoTrack` for none.
  int external() const { return external_; }
  void setExternal(int index) { external_ = index; }

  // The page has chosen a subtitle.
  void noteSubtitleChosen() { subtitle_was_chosen_ = true; }

  // True for the track that a viewer sees, hears or reads.
  bool isSelected(VexaMediaPlayerTrackType_e type, int index) const;

  // Drawn are subtitles that the viewer has switched on, or that the page has chosen while the
  // viewer has not decided.
  SubtitleOverlay::Source drawnSubtitles(std::optional<bool> enabled) const;

 private:
  static std::size_t slot(VexaMediaPlayerTrackType_e type) {
    return static_cast<std::size_t>(type - 1);
  }

  const std::array<bool, 3> is_played_;
  TrackList tracks_;
  bool is_announced_ = false;
  std::array<int, 3> current_{{kNoTrack, kNoTrack, kNoTrack}};
  std::array<bool, 3> hidden_{{false, false, false}};
  int external_ = kNoTrack;
  bool subtitle_was_chosen_ = false;
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_TRACK_SELECTION_H_
