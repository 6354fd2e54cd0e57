// The tracks of a player as scripts read them.
#ifndef APPS_BROWSER_PAGE_TRACK_LIST_H_
#define APPS_BROWSER_PAGE_TRACK_LIST_H_

#include <string>

#include "interface/media_player.h"

namespace browser {

// A JSON array with an object for each track of a kind: index, selected, kind, encoding (empty when
// the engine does not name it), encrypted, and what the kind has: width and height; language,
// audioDescription, channels; language, label, hearingImpaired. An unknown language is "und".
std::string trackList(vexa::IMediaPlayer& player, vexa::VexaTrackType type, bool encrypted);

}  // namespace browser

#endif  // APPS_BROWSER_PAGE_TRACK_LIST_H_
