#include "vmp/url/track_kind.h"

#include <iterator>

#include "base/track_kinds.h"
#include "vmp/result.h"

namespace vexa {
namespace {

constexpr VexaMediaPlayerTrackType_e kEngineTypes[] = {
    VEXA_MEDIA_PLAYER_TRACK_VIDEO,
    VEXA_MEDIA_PLAYER_TRACK_AUDIO,
    VEXA_MEDIA_PLAYER_TRACK_SUBTITLE,
};
static_assert(std::size(kEngineTypes) == TRACK_TYPE_SUBTITLE + 1);

// By engine type, from 1.
constexpr int32_t kBrowserTypes[] = {TRACK_TYPE_VIDEO, TRACK_TYPE_AUDIO, TRACK_TYPE_SUBTITLE};

}  // namespace

std::string trackKindText(int32_t kind) {
  return rowOr(kTrackKindNames, int64_t{kind} - 1, "none");
}

VexaMediaPlayerTrackType_e engineTrackType(VexaTrackType type) {
  return rowOr(kEngineTypes, type, VEXA_MEDIA_PLAYER_TRACK_INVALID);
}

int32_t browserTrackType(VexaMediaPlayerTrackType_e type) {
  return rowOr(kBrowserTypes, int64_t{type} - 1, -1);
}

}  // namespace vexa
