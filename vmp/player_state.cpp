#include "vmp/player_state.h"

#include <iterator>

#include "vmp/result.h"

namespace vexa {
namespace {

constexpr const char* kPlayStateTexts[] = {
    "NULL",    "INIT",      "LOADING",   "LOADED",  "PAUSED", "PLAYING",
    "SEEKING", "BUFFERING", "COMPLETED", "STOPPED", "ERROR",
};
static_assert(std::size(kPlayStateTexts) == PLAY_STATE_ERROR + 1);

// By engine state, from 1.
constexpr VexaMediaPlayerPlayState kPlayStates[] = {
    PLAY_STATE_STOPPED,    // 1 stopped
    PLAY_STATE_LOADING,    // 2 loading
    PLAY_STATE_BUFFERING,  // 3 buffering
    PLAY_STATE_LOADED,     // 4 loaded
    PLAY_STATE_PLAYING,    // 5 playing
    PLAY_STATE_PAUSED,     // 6 paused
    PLAY_STATE_SEEKING,    // 7 seeking
    PLAY_STATE_NULL,       // 8 is not reported
    PLAY_STATE_COMPLETED,  // 9 finished
    PLAY_STATE_ERROR,      // 10 error
};
static_assert(std::size(kPlayStates) == VEXA_MEDIA_PLAYER_STATE_ERROR);

// By engine error, from 1.
constexpr VexaPlayerError kBrowserErrors[] = {
    PLAYER_ERROR_CONNECTION,           // 1 connection
    PLAYER_ERROR_FORMAT,               // 2 format
    PLAYER_ERROR_CONTENT,              // 3 content
    PLAYER_ERROR_NOT_AVAILABLE_THERE,  // 4 not found
    PLAYER_ERROR_NOT_AVAILABLE_THERE,  // 5 not permitted
    PLAYER_ERROR_NOT_AVAILABLE_THERE,  // 6 position unavailable
    PLAYER_ERROR_RESOURCES,            // 7 resources
};
static_assert(std::size(kBrowserErrors) == VEXA_MEDIA_ERROR_RESOURCES);

}  // namespace

const char* playStateText(VexaMediaPlayerPlayState state) {
  return rowOr(kPlayStateTexts, state, "");
}

VexaMediaPlayerPlayState playStateOf(VexaMediaPlayerState_e state) {
  return rowOr(kPlayStates, int64_t{state} - 1, PLAY_STATE_NULL);
}

VexaPlayerError browserErrorOf(VexaMediaError_e error) {
  return rowOr(kBrowserErrors, int64_t{error} - 1, PLAYER_ERROR_FORMAT);
}

}  // namespace vexa
