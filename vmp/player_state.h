// How the engine's states and errors read in the browser's terms.
#ifndef VMP_PLAYER_STATE_H_
#define VMP_PLAYER_STATE_H_

#include <cstddef>
#include <cstdint>

#include "interface/media_types.h"
#include "vexa_media_engine.h"

namespace vexa {

// What every operation answers.
constexpr int kOk = 0;
constexpr int kFailed = -1;
constexpr int kUnsupported = -3;

// Reads a table by a number that comes from outside: unsigned compare first, then the row.
template <typename Row, std::size_t kRows>
constexpr Row rowOr(const Row (&table)[kRows], int64_t index, Row fallback) {
  return static_cast<uint64_t>(index) < kRows ? table[index] : fallback;
}

// The text that log lines show for a state; empty for an unknown one.
const char* playStateText(VexaMediaPlayerPlayState state);

// PLAY_STATE_NULL for an engine state that the browser is not told.
VexaMediaPlayerPlayState playStateOf(VexaMediaPlayerState_e state);

// The A/V control object's error code for an engine error; 0 for an unknown one.
int browserErrorOf(VexaMediaError_e error);

}  // namespace vexa

#endif  // VMP_PLAYER_STATE_H_
