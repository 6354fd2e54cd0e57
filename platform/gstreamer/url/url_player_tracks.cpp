// Tracks, cues and subtitles of a player.
#include <algorithm>
#include <utility>

#include "platform/gstreamer/base/framework.h"
#include "platform/gstreamer/url/url_player.h"

namespace vexa_gst {

namespace {

// Cues are told once each, however often seeks and loops bring them back. Bounds the memory that a
// day of live subtitles takes.
constexpr std::size_t kMaxReportedCues = 20000;

}  // namespace

bool UrlPlayer::getTrackCount(VexaMediaPlayerTrackType_e type, unsigned int* count) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::vector<Track>* list = tracks_.ofType(type);
  if (count == nullptr || !tracks_known_ || list == nullptr) {
    return false;
  }
  *count = static_cast<unsigned int>(list->size());
  return true;
}

bool UrlPlayer::getTrackInfo(VexaMediaPlayerTrackType_e type, int index,
                             VexaMediaPlayerTrackInfo_t* info) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Track* track = tracks_.find(type, index);
  if (info == nullptr || !tracks_known_ || track == nullptr) {
    return false;
  }
  VexaMediaPlayerTrackInfo_t filled{};
  fillTrackInfo(type, *track, index, &filled);
  filled.selected = isSelected(type, index) ? 1 : 0;
  const bool is_on_screen = type == VEXA_MEDIA_PLAYER_TRACK_VIDEO && frame_size_.width > 0 &&
                            index == current_[slot(type)];
  if (is_on_screen) {
    filled.width = frame_size_.width;
    filled.height = frame_size_.height;
    filled.pixel_aspect_ratio = frame_size_.pixel_aspect_ratio;
  }
  *info = filled;
  return true;
}

bool UrlPlayer::isSelected(VexaMediaPlayerTrackType_e type, int index) const {
  if (type == VEXA_MEDIA_PLAYER_TRACK_SUBTITLE && selected_external_ != kNoTrack) {
    return index == selected_external_;
  }
  return index == current_[slot(type)] && !hidden_[slot(type)];
}

bool UrlPlayer::selectTrack(VexaMediaPlayerTrackType_e type, int index) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Track* track = tracks_.find(type, index);
  if (!isActive() || track == nullptr || !track->is_present) {
    return false;
  }
  const bool is_subtitle = type == VEXA_MEDIA_PLAYER_TRACK_SUBTITLE;
  if (is_subtitle && track->isExternal()) {
    chooseExternal(index);
    reportTracks(type);
    return true;
  }
  int& current = current_[slot(type)];
  const int previous = current;
  current = index;
  if (previous != index && !sendSelection()) {
    current = previous;
    return false;
  }
  if (is_subtitle) {
    if (previous != index) {
      screen_.subtitles().clearInBand();
    }
    leaveExternal();
    subtitle_was_chosen_ = true;
  }
  setKindHidden(type, false);
  reportTracks(type);
  return true;
}

bool UrlPlayer::unselectTrack(VexaMediaPlayerTrackType_e type, int index) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::vector<Track>* list = tracks_.ofType(type);
  if (!isActive() || list == nullptr || list->empty()) {
    return false;
  }
  if (index != -1 && tracks_.find(type, index) == nullptr) {
    return false;
  }
  if (index != -1 && !isSelected(type, index)) {
    return true;
  }
  if (type == VEXA_MEDIA_PLAYER_TRACK_SUBTITLE) {
    leaveExternal();
  }
  setKindHidden(type, true);
  reportTracks(type);
  return true;
}

void UrlPlayer::setKindHidden(VexaMediaPlayerTrackType_e type, bool hidden) {
  hidden_[slot(type)] = hidden;
  switch (type) {
    case VEXA_MEDIA_PLAYER_TRACK_VIDEO:
      screen_.setHidden(hidden);
      if (screen_.needsPictureToUpdate()) {
        refreshPicture();
      }
      break;
    case VEXA_MEDIA_PLAYER_TRACK_AUDIO:
      g_object_set(pipeline_.get(), "mute", hidden ? TRUE : FALSE, nullptr);
      break;
    default:
      applySubtitles();
      break;
  }
}

// Asks for the current stream of every kind, hidden ones included.
bool UrlPlayer::sendSelection() {
  GList* ids = nullptr;
  for (const VexaMediaPlayerTrackType_e type :
       {VEXA_MEDIA_PLAYER_TRACK_VIDEO, VEXA_MEDIA_PLAYER_TRACK_AUDIO,
        VEXA_MEDIA_PLAYER_TRACK_SUBTITLE}) {
    const Track* track = tracks_.find(type, current_[slot(type)]);
    if (track == nullptr || track->isExternal()) {
      continue;
    }
    ids = g_list_append(ids, const_cast<char*>(track->id.c_str()));
  }
  const bool sent =
      gst_element_send_event(pipeline_.get(), gst_event_new_select_streams(ids)) == TRUE;
  g_list_free(ids);
  return sent;
}

void UrlPlayer::reportTracks(VexaMediaPlayerTrackType_e type) {
  emit([type](const VexaMediaPlayerCallbacks& to) {
    if (to.track_info_changed != nullptr) {
      to.track_info_changed(to.context, type);
    }
  });
}

// --- Cues ---

void UrlPlayer::announceCueTracks() {
  constexpr auto kType = VEXA_MEDIA_PLAYER_TRACK_SUBTITLE;
  const std::vector<Track>& list = *tracks_.ofType(kType);
  for (int index = 0; index < static_cast<int>(list.size()); ++index) {
    const Track& track = list[static_cast<std::size_t>(index)];
    const bool is_known = std::find(announced_cue_tracks_.begin(), announced_cue_tracks_.end(),
                                    index) != announced_cue_tracks_.end();
    if (track.isExternal() || is_known) {
      continue;
    }
    announced_cue_tracks_.push_back(index);
    const char* mode = subtitles_enabled_.value_or(false) ? "showing" : "hidden";
    if (index != current_[slot(kType)]) {
      mode = "disabled";
    }
    emit([index, kind = trackKind(kType, track, index), id = track.id,
          language = trackLanguage(track), label = trackLabel(track),
          mode](const VexaMediaPlayerCallbacks& to) {
      if (to.add_text_cue_track == nullptr) {
        return;
      }
      VexaMediaPlayerTextCueTrack_t record{index,         kind, id.c_str(), language.c_str(),
                                           label.c_str(), mode, ""};
      to.add_text_cue_track(to.context, &record);
    });
  }
  for (const auto& early : std::exchange(early_cues_, {})) {
    onCue(early.first, early.second);
  }
}

void UrlPlayer::removeCueTracks() {
  for (const int index : std::exchange(announced_cue_tracks_, {})) {
    emit([index](const VexaMediaPlayerCallbacks& to) {
      if (to.remove_text_cue_track != nullptr) {
        to.remove_text_cue_track(to.context, index);
      }
    });
  }
}

void UrlPlayer::onCue(const std::string& stream_id, const Cue& cue) {
  constexpr auto kType = VEXA_MEDIA_PLAYER_TRACK_SUBTITLE;
  if (!tracks_known_) {
    early_cues_.emplace_back(stream_id, cue);
    return;
  }
  int index = tracks_.indexOf(kType, stream_id);
  if (index == kNoTrack) {
    index = current_[slot(kType)];
  }
  if (index == kNoTrack || hidden_[slot(kType)]) {
    return;
  }
  if (reported_cues_.size() >= kMaxReportedCues) {
    reported_cues_.clear();
  }
  const std::string key = std::to_string(index) + ' ' + std::to_string(cue.start) + ' ' + cue.text;
  if (!reported_cues_.insert(key).second) {
    return;
  }
  emit([index, cue](const VexaMediaPlayerCallbacks& to) {
    if (to.add_text_cue == nullptr) {
      return;
    }
    VexaMediaPlayerTextCue_t record{};
    record.index = index;
    record.start = static_cast<int32_t>(std::min(cue.start, kOpenEnd));
    record.end = static_cast<int32_t>(cue.end);
    record.data = cue.text.data();
    record.size = static_cast<uint32_t>(cue.text.size());
    to.add_text_cue(to.context, &record);
  });
}

// --- Subtitles that are drawn ---

// Drawn are subtitles that the viewer has switched on, or that the page has chosen while the viewer
// has said nothing.
void UrlPlayer::applySubtitles() {
  const bool is_on = subtitles_enabled_.value_or(subtitle_was_chosen_);
  const std::size_t place = slot(VEXA_MEDIA_PLAYER_TRACK_SUBTITLE);
  auto source = SubtitleOverlay::Source::kNone;
  if (is_on && selected_external_ != kNoTrack) {
    source = SubtitleOverlay::Source::kExternal;
  } else if (is_on && current_[place] != kNoTrack && !hidden_[place]) {
    source = SubtitleOverlay::Source::kInBand;
  }
  screen_.subtitles().show(source);
  refreshPicture();
}

bool UrlPlayer::addSubtitle(const char* url, const char* kind, const char* label,
                            const char* language) {
  if (url == nullptr || url[0] == '\0') {
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  const auto has_url = [url](const Track& track) { return track.id == url; };
  const bool is_known =
      tracks_.indexOf(VEXA_MEDIA_PLAYER_TRACK_SUBTITLE, url) != kNoTrack ||
      std::any_of(external_before_load_.begin(), external_before_load_.end(), has_url);
  if (is_known) {
    return true;
  }
  Track track;
  track.id = url;
  track.kind = kind == nullptr ? "" : kind;
  track.label = label == nullptr ? "" : label;
  track.language = language == nullptr ? "" : language;
  if (!tracks_known_) {
    external_before_load_.push_back(std::move(track));
    return true;
  }
  tracks_.addExternal(std::move(track));
  reportTracks(VEXA_MEDIA_PLAYER_TRACK_SUBTITLE);
  return true;
}

bool UrlPlayer::selectSubtitle(const char* url) {
  if (url == nullptr) {
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (!tracks_known_) {
    const bool is_added = std::any_of(external_before_load_.begin(), external_before_load_.end(),
                                      [url](const Track& track) { return track.id == url; });
    if (is_added) {
      chosen_before_load_ = url;
    }
    return is_added;
  }
  const int index = tracks_.indexOf(VEXA_MEDIA_PLAYER_TRACK_SUBTITLE, url);
  const Track* track = tracks_.find(VEXA_MEDIA_PLAYER_TRACK_SUBTITLE, index);
  if (track == nullptr || !track->isExternal()) {
    return false;
  }
  chooseExternal(index);
  reportTracks(VEXA_MEDIA_PLAYER_TRACK_SUBTITLE);
  return true;
}

void UrlPlayer::chooseExternal(int index) {
  leaveExternal();
  selected_external_ = index;
  subtitle_was_chosen_ = true;
  const Track* track = tracks_.find(VEXA_MEDIA_PLAYER_TRACK_SUBTITLE, index);
  const auto take_cues = [this, load = load_.load(), index](ExternalSubtitle::Cues cues) {
    loop_.post([this, load, index, cues = std::move(cues)] {
      std::lock_guard<std::mutex> lock(mutex_);
      if (load != load_ || pipeline_ == nullptr || selected_external_ != index) {
        return;
      }
      screen_.subtitles().setExternal(cues);
      refreshPicture();
    });
  };
  external_ = std::make_unique<ExternalSubtitle>(mediaUri(track->id), http_, take_cues);
  applySubtitles();
}

void UrlPlayer::leaveExternal() {
  selected_external_ = kNoTrack;
  external_.reset();
  screen_.subtitles().setExternal(nullptr);
}

}  // namespace vexa_gst
