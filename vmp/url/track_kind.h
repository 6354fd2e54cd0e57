// Track kinds and types, as the engine numbers them and as the browser reads them.
#ifndef VMP_URL_TRACK_KIND_H_
#define VMP_URL_TRACK_KIND_H_

#include <string>

#include "interface/media_types.h"
#include "vexa_media_engine.h"

namespace vexa {

// "none" for a kind number that has no text.
std::string trackKindText(int32_t kind);

// 0 for a type that the engine does not know.
VexaMediaPlayerTrackType_e engineTrackType(VexaTrackType type);

// -1 for a type that the browser does not know.
int32_t browserTrackType(VexaMediaPlayerTrackType_e type);

}  // namespace vexa

#endif  // VMP_URL_TRACK_KIND_H_
