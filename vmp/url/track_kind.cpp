#include "vmp/url/track_kind.h"

#include <iterator>

#include "vmp/player_state.h"

namespace vexa {
namespace {

// By engine kind, from 1.
constexpr const char* kKindTexts[] = {
    "alternative", "captions",    "descriptions", "main",     "main-desc", "sign",
    "subtitles",   "translation", "commentary",   "chapters", "metadata",
};
static_assert(std::size(kKindTexts) == 11);

constexpr VexaMediaPlayerTrackType_e kEngineTypes[] = {
    VEXA_MEDIA_PLAYER_TRACK_VIDEO,
    VEXA_MEDIA_PLAYER_TRACK_AUDIO,
    VEXA_MEDIA_PLAYER_TRACK_SUBTITLE,
};
static_assert(std::size(kEngineTypes) == TRACK_TYPE_SUBTITLE + 1);

// By engine type, from 1.
constexpr int32_t kBrowserTypes[] = {TRACK_TYPE_VIDEO, TRACK_TYPE_AUDIO, TRACK_TYPE_SUBTITLE};

}  // namespace

std::string track_kind_text(int32_t kind) { return row_or(kKindTexts, int64_t{kind} - 1, "none"); }

VexaMediaPlayerTrackType_e engine_track_type(VexaTrackType type) {
  return row_or(kEngineTypes, type, VEXA_MEDIA_PLAYER_TRACK_INVALID);
}

int32_t browser_track_type(VexaMediaPlayerTrackType_e type) {
  return row_or(kBrowserTypes, int64_t{type} - 1, -1);
}

}  // namespace vexa
