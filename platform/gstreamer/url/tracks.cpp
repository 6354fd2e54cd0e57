#include "platform/gstreamer/url/tracks.h"

#include <gst/pbutils/pbutils.h>
#include <gst/tag/tag.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <utility>

#include "base/track_kinds.h"

namespace vexa_gst {

namespace {

GstStreamType streamType(VexaMediaPlayerTrackType_e type) {
  switch (type) {
    case VEXA_MEDIA_PLAYER_TRACK_VIDEO:
      return GST_STREAM_TYPE_VIDEO;
    case VEXA_MEDIA_PLAYER_TRACK_AUDIO:
      return GST_STREAM_TYPE_AUDIO;
    default:
      return GST_STREAM_TYPE_TEXT;
  }
}

std::string tagOf(const Track& track, const char* tag) {
  if (track.stream == nullptr) {
    return {};
  }
  GstRef<GstTagList> tags(gst_stream_get_tags(track.stream.get()));
  gchar* text = nullptr;
  if (tags == nullptr || gst_tag_list_get_string(tags.get(), tag, &text) == FALSE) {
    return {};
  }
  return takeText(text);
}

// Containers carry no common mark for these two; their titles are what remains.
bool titleHas(const Track& track, std::initializer_list<const char*> words) {
  std::string title = trackLabel(track);
  std::transform(title.begin(), title.end(), title.begin(),
                 [](unsigned char letter) { return static_cast<char>(std::tolower(letter)); });
  return std::any_of(words.begin(), words.end(),
                     [&title](const char* word) { return title.find(word) != std::string::npos; });
}

bool describesPicture(const Track& track) {
  return titleHas(track, {"descri", "visually impaired"});
}

bool isForHardOfHearing(const Track& track) {
  return track.kind == "captions" || titleHas(track, {"sdh", "hearing"});
}

std::string codecOf(const Track& track) {
  if (track.stream == nullptr) {
    return {};
  }
  GstRef<GstCaps> caps(gst_stream_get_caps(track.stream.get()));
  if (caps == nullptr || gst_caps_is_fixed(caps.get()) == FALSE) {
    return {};
  }
  return takeText(gst_pb_utils_get_codec_description(caps.get()));
}

// Cuts between characters, and terminates.
template <std::size_t Size>
void copyText(const std::string& text, char (&field)[Size]) {
  std::size_t length = std::min(text.size(), Size - 1);
  if (length < text.size()) {
    const gchar* cut = g_utf8_find_prev_char(text.data(), text.data() + length + 1);
    length = cut == nullptr ? 0 : static_cast<std::size_t>(cut - text.data());
  }
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

void fillFromCaps(const Track& track, VexaMediaPlayerTrackInfo_t* info) {
  if (track.stream == nullptr) {
    return;
  }
  GstRef<GstCaps> caps(gst_stream_get_caps(track.stream.get()));
  if (caps == nullptr || gst_caps_get_size(caps.get()) == 0) {
    return;
  }
  const GstStructure* structure = gst_caps_get_structure(caps.get(), 0);
  gst_structure_get_int(structure, "width", &info->width);
  gst_structure_get_int(structure, "height", &info->height);
  gst_structure_get_int(structure, "channels", &info->audio_channels);
  int numerator = 0;
  int denominator = 0;
  if (gst_structure_get_fraction(structure, "pixel-aspect-ratio", &numerator, &denominator) &&
      numerator > 0 && denominator > 0) {
    info->pixel_aspect_ratio = static_cast<double>(numerator) / denominator;
  }
}

}  // namespace

std::string languageCode(const std::string& language) {
  if (language.empty() || language == "und") {
    return {};
  }
  const gchar* code = gst_tag_get_language_code_iso_639_2T(language.c_str());
  return code == nullptr ? language : code;
}

unsigned TrackList::update(GstStreamCollection* collection) {
  unsigned changed = 0;
  for (const VexaMediaPlayerTrackType_e type : kTrackTypes) {
    std::vector<Track>& list = tracks_[static_cast<std::size_t>(type - 1)];
    std::vector<bool> seen(list.size(), false);
    for (guint i = 0; i < gst_stream_collection_get_size(collection); ++i) {
      GstStream* stream = gst_stream_collection_get_stream(collection, i);
      if ((gst_stream_get_stream_type(stream) & streamType(type)) == 0) {
        continue;
      }
      const std::string id = gst_stream_get_stream_id(stream);
      const int index = indexOf(type, id);
      GstRef<GstStream> owned(GST_STREAM(gst_object_ref(stream)));
      if (index == kNoTrack) {
        Track track;
        track.id = id;
        track.stream = std::move(owned);
        list.push_back(std::move(track));
        changed |= 1u << type;
        continue;
      }
      const auto place = static_cast<std::size_t>(index);
      if (place < seen.size()) {
        seen[place] = true;
      }
      if (!list[place].is_present) {
        changed |= 1u << type;
      }
      list[place].is_present = true;
      list[place].stream = std::move(owned);
    }
    for (std::size_t i = 0; i < seen.size(); ++i) {
      if (seen[i] || list[i].isExternal() || !list[i].is_present) {
        continue;
      }
      list[i].is_present = false;
      changed |= 1u << type;
    }
  }
  return changed;
}

void TrackList::addExternal(Track track) {
  tracks_[VEXA_MEDIA_PLAYER_TRACK_SUBTITLE - 1].push_back(std::move(track));
}

void TrackList::clear() {
  for (std::vector<Track>& list : tracks_) {
    list.clear();
  }
}

const std::vector<Track>* TrackList::ofType(VexaMediaPlayerTrackType_e type) const {
  const auto place = static_cast<uint32_t>(type) - 1;
  return place < tracks_.size() ? &tracks_[place] : nullptr;
}

const Track* TrackList::find(VexaMediaPlayerTrackType_e type, int index) const {
  const std::vector<Track>* list = ofType(type);
  if (list == nullptr || index < 0 || static_cast<std::size_t>(index) >= list->size()) {
    return nullptr;
  }
  return &(*list)[static_cast<std::size_t>(index)];
}

int TrackList::indexOf(VexaMediaPlayerTrackType_e type, const std::string& id) const {
  const std::vector<Track>* list = ofType(type);
  if (list == nullptr) {
    return kNoTrack;
  }
  const auto found = std::find_if(list->begin(), list->end(),
                                  [&id](const Track& track) { return track.id == id; });
  return found == list->end() ? kNoTrack : static_cast<int>(found - list->begin());
}

int TrackList::preferredAudio(const TrackPreferences& preferences, int fallback) const {
  const std::vector<Track>& list = *ofType(VEXA_MEDIA_PLAYER_TRACK_AUDIO);
  // The language weighs more than the description; the track in use wins a tie.
  int best = fallback;
  int best_score = -1;
  for (int index = 0; index < static_cast<int>(list.size()); ++index) {
    const Track& track = list[static_cast<std::size_t>(index)];
    if (!track.is_present) {
      continue;
    }
    int score = index == fallback ? 1 : 0;
    if (describesPicture(track) == preferences.audio_description) {
      score += 2;
    }
    if (!preferences.audio_language.empty() && trackLanguage(track) == preferences.audio_language) {
      score += 4;
    }
    if (score <= best_score) {
      continue;
    }
    best = index;
    best_score = score;
  }
  return best;
}

int TrackList::preferredSubtitle(const TrackPreferences& preferences, int fallback) const {
  if (preferences.subtitle_language.empty()) {
    return fallback;
  }
  const std::vector<Track>& list = *ofType(VEXA_MEDIA_PLAYER_TRACK_SUBTITLE);
  const auto found = std::find_if(list.begin(), list.end(), [&preferences](const Track& track) {
    return track.is_present && trackLanguage(track) == preferences.subtitle_language;
  });
  return found == list.end() ? fallback : static_cast<int>(found - list.begin());
}

int trackKind(VexaMediaPlayerTrackType_e type, const Track& track, int index) {
  const auto named =
      std::find(std::begin(vexa::kTrackKindNames), std::end(vexa::kTrackKindNames), track.kind);
  if (named != std::end(vexa::kTrackKindNames)) {
    return static_cast<int>(named - std::begin(vexa::kTrackKindNames)) + 1;
  }
  if (type == VEXA_MEDIA_PLAYER_TRACK_SUBTITLE) {
    return isForHardOfHearing(track) ? VEXA_MEDIA_PLAYER_TRACK_KIND_CAPTIONS
                                     : VEXA_MEDIA_PLAYER_TRACK_KIND_SUBTITLES;
  }
  if (describesPicture(track)) {
    return VEXA_MEDIA_PLAYER_TRACK_KIND_DESCRIPTIONS;
  }
  return index == 0 ? VEXA_MEDIA_PLAYER_TRACK_KIND_MAIN : VEXA_MEDIA_PLAYER_TRACK_KIND_ALTERNATIVE;
}

std::string trackLanguage(const Track& track) {
  return languageCode(track.isExternal() ? track.language : tagOf(track, GST_TAG_LANGUAGE_CODE));
}

std::string trackLabel(const Track& track) {
  return track.isExternal() ? track.label : tagOf(track, GST_TAG_TITLE);
}

void fillTrackInfo(VexaMediaPlayerTrackType_e type, const Track& track, int index,
                   VexaMediaPlayerTrackInfo_t* info) {
  info->pixel_aspect_ratio = 1.0;
  info->kind = trackKind(type, track, index);
  copyText(codecOf(track), info->text);
  copyText(trackLanguage(track), info->language);
  copyText(trackLabel(track), info->label);
  fillFromCaps(track, info);
  info->audio_description =
      type == VEXA_MEDIA_PLAYER_TRACK_AUDIO && describesPicture(track) ? 1 : 0;
  info->hearing_impaired =
      type == VEXA_MEDIA_PLAYER_TRACK_SUBTITLE && isForHardOfHearing(track) ? 1 : 0;
}

}  // namespace vexa_gst
