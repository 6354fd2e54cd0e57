// The tracks of one load.
#ifndef PLATFORM_GSTREAMER_URL_TRACKS_H_
#define PLATFORM_GSTREAMER_URL_TRACKS_H_

#include <array>
#include <string>
#include <vector>

#include "platform/gstreamer/base/gst_ref.h"
#include "vexa_media_engine.h"

namespace vexa_gst {

// A track of the media, or a subtitle file next to it.
struct Track {
  std::string id;            // the framework's stream id, or the URL of the file
  GstRef<GstStream> stream;  // null for a file
  bool is_present = true;    // false once the media has dropped the track
  std::string kind;          // of a file, as the page named it; also label and language
  std::string label;
  std::string language;

  bool isExternal() const { return stream == nullptr; }
};

// What a viewer prefers. Languages are ISO 639-2/T codes; empty: no preference.
struct TrackPreferences {
  std::string audio_language;
  std::string subtitle_language;
  bool audio_description = false;
};

constexpr int kNoTrack = -1;

constexpr std::array<VexaMediaPlayerTrackType_e, 3> kTrackTypes = {
    VEXA_MEDIA_PLAYER_TRACK_VIDEO, VEXA_MEDIA_PLAYER_TRACK_AUDIO, VEXA_MEDIA_PLAYER_TRACK_SUBTITLE};

// The ISO 639-2/T code for a two- or three-letter code; other texts come back as they are, and
// "undetermined" becomes empty.
std::string languageCode(const std::string& language);

// Tracks by kind. Indices never change while the list lives: a track that disappears keeps its
// place. Not synchronised.
class TrackList {
 public:
  // Takes over the streams of a collection. Returns the kinds that changed, as bits 1 << type.
  unsigned update(GstStreamCollection* collection);

  void addExternal(Track track);

  void clear();

  // Null for a kind that does not exist.
  const std::vector<Track>* ofType(VexaMediaPlayerTrackType_e type) const;

  // Null when there is no such track.
  const Track* find(VexaMediaPlayerTrackType_e type, int index) const;

  // `kNoTrack` when there is none of that id.
  int indexOf(VexaMediaPlayerTrackType_e type, const std::string& id) const;

  // The track that suits the viewer best; `fallback` when there is no preference to follow.
  int preferredAudio(const TrackPreferences& preferences, int fallback) const;
  int preferredSubtitle(const TrackPreferences& preferences, int fallback) const;

 private:
  std::array<std::vector<Track>, 3> tracks_;
};

// The kind of a track in the engine's numbers. The first one is the main track.
int trackKind(VexaMediaPlayerTrackType_e type, const Track& track, int index);

std::string trackLanguage(const Track& track);
std::string trackLabel(const Track& track);

// Fills the parts of a zeroed record that follow from the track alone.
void fillTrackInfo(VexaMediaPlayerTrackType_e type, const Track& track, int index,
                   VexaMediaPlayerTrackInfo_t* info);

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_TRACKS_H_
