#include "platform/gstreamer/url/track_selection.h"

#include <algorithm>

namespace vexa_gst {

unsigned TrackSelection::update(GstStreamCollection* collection) {
  if (!is_announced_) {
    tracks_.clear();
    current_.fill(kNoTrack);
  }
  const unsigned changed = tracks_.update(collection);
  for (const VexaMediaPlayerTrackType_e type : kTrackTypes) {
    const Track* first = tracks_.find(type, 0);
    // The framework begins with the first stream of a kind, until it reports another one.
    const bool may_flow = isPlayed(type) || !is_announced_;
    if (may_flow && current(type) == kNoTrack && first != nullptr && !first->isExternal()) {
      setCurrent(type, 0);
    }
  }
  return changed;
}

unsigned TrackSelection::currentCount() const {
  return static_cast<unsigned>(
      std::count_if(current_.begin(), current_.end(), [](int index) { return index != kNoTrack; }));
}

bool TrackSelection::isAllLeftOut() const {
  bool has_left_out = false;
  for (const VexaMediaPlayerTrackType_e type : kTrackTypes) {
    const bool has_any = !tracks_.ofType(type)->empty();
    if (has_any && isPlayed(type)) {
      return false;
    }
    has_left_out = has_left_out || has_any;
  }
  return has_left_out;
}

int TrackSelection::preferredAudio(const TrackPreferences& preferences) const {
  constexpr auto kType = VEXA_MEDIA_PLAYER_TRACK_AUDIO;
  return isPlayed(kType) ? tracks_.preferredAudio(preferences, current(kType)) : kNoTrack;
}

std::vector<std::string> TrackSelection::streamIds() const {
  std::vector<std::string> ids;
  for (const VexaMediaPlayerTrackType_e type : kTrackTypes) {
    const Track* track = tracks_.find(type, current(type));
    if (track != nullptr && !track->isExternal()) {
      ids.push_back(track->id);
    }
  }
  return ids;
}

bool TrackSelection::isSelected(VexaMediaPlayerTrackType_e type, int index) const {
  if (type == VEXA_MEDIA_PLAYER_TRACK_SUBTITLE && external_ != kNoTrack) {
    return index == external_;
  }
  return index == current(type) && !isHidden(type);
}

SubtitleOverlay::Source TrackSelection::drawnSubtitles(std::optional<bool> enabled) const {
  constexpr auto kType = VEXA_MEDIA_PLAYER_TRACK_SUBTITLE;
  if (!enabled.value_or(subtitle_was_chosen_)) {
    return SubtitleOverlay::Source::kNone;
  }
  if (external_ != kNoTrack) {
    return SubtitleOverlay::Source::kExternal;
  }
  const bool is_shown = current(kType) != kNoTrack && !isHidden(kType);
  return is_shown ? SubtitleOverlay::Source::kInBand : SubtitleOverlay::Source::kNone;
}

}  // namespace vexa_gst
