// How the engine's states and errors read in the browser's terms.
#ifndef VMP_PLAYER_STATE_H_
#define VMP_PLAYER_STATE_H_

#include "interface/media_player_listener.h"
#include "interface/media_types.h"
#include "vexa_media_engine.h"

namespace vexa {

// The text that log lines show for a state; empty for an unknown one.
const char* playStateText(VexaMediaPlayerPlayState state);

// PLAY_STATE_NULL for an engine state that is not reported to the browser.
VexaMediaPlayerPlayState playStateOf(VexaMediaPlayerState_e state);

// PLAYER_ERROR_FORMAT, which is 0, for an unknown error.
VexaPlayerError browserErrorOf(VexaMediaError_e error);

}  // namespace vexa

#endif  // VMP_PLAYER_STATE_H_
