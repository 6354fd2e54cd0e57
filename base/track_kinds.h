// The names of the engine's track kinds, as pages read and write them.
#ifndef BASE_TRACK_KINDS_H_
#define BASE_TRACK_KINDS_H_

#include "vexa_media_engine.h"

namespace vexa {

// By VexaMediaPlayerTrackKind_e, from 1.
constexpr const char* kTrackKindNames[] = {
    "alternative", "captions",    "descriptions", "main",     "main-desc", "sign",
    "subtitles",   "translation", "commentary",   "chapters", "metadata",
};
static_assert(sizeof(kTrackKindNames) / sizeof(*kTrackKindNames) ==
              VEXA_MEDIA_PLAYER_TRACK_KIND_METADATA);

}  // namespace vexa

#endif  // BASE_TRACK_KINDS_H_
