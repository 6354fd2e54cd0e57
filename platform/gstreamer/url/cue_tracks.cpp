#include "platform/gstreamer/url/cue_tracks.h"

#include <algorithm>

namespace vexa_gst {

namespace {

constexpr auto kType = VEXA_MEDIA_PLAYER_TRACK_SUBTITLE;

// Bounds the memory that a day of live subtitles takes.
constexpr std::size_t kMaxReportedCues = 20000;

}  // namespace

std::vector<Report> CueTracks::announce(const TrackSelection& tracks, bool drawn) {
  std::vector<Report> reports;
  const std::vector<Track>& list = *tracks.list().ofType(kType);
  for (int index = 0; index < static_cast<int>(list.size()); ++index) {
    const Track& track = list[static_cast<std::size_t>(index)];
    const bool is_known =
        std::find(announced_.begin(), announced_.end(), index) != announced_.end();
    if (track.isExternal() || is_known) {
      continue;
    }
    announced_.push_back(index);
    const char* mode = drawn ? "showing" : "hidden";
    if (index != tracks.current(kType)) {
      mode = "disabled";
    }
    reports.push_back(cueTrackReport({index, trackKind(kType, track, index), track.id,
                                      trackLanguage(track), trackLabel(track), mode}));
  }
  for (const auto& early : std::exchange(early_, {})) {
    std::optional<Report> report = add(tracks, early.first, early.second);
    if (report) {
      reports.push_back(std::move(*report));
    }
  }
  return reports;
}

std::optional<Report> CueTracks::add(const TrackSelection& tracks, const std::string& stream_id,
                                     const Cue& cue) {
  if (!tracks.isAnnounced()) {
    early_.emplace_back(stream_id, cue);
    return std::nullopt;
  }
  int index = tracks.list().indexOf(kType, stream_id);
  if (index == kNoTrack) {
    index = tracks.current(kType);
  }
  if (index == kNoTrack || tracks.isHidden(kType)) {
    return std::nullopt;
  }
  if (reported_.size() >= kMaxReportedCues) {
    reported_.clear();
  }
  const std::string key = std::to_string(index) + ' ' + std::to_string(cue.start) + ' ' + cue.text;
  if (!reported_.insert(key).second) {
    return std::nullopt;
  }
  return cueReport(index, cue);
}

}  // namespace vexa_gst
