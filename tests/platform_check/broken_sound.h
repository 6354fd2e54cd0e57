// Broken rules of the MSE engine that take sound: what the functions of broken_push.cpp ask.
// Thread: any.
#ifndef TESTS_PLATFORM_CHECK_BROKEN_SOUND_H_
#define TESTS_PLATFORM_CHECK_BROKEN_SOUND_H_

#include "vexa_mse_engine.h"

namespace broken {

// Sound was described.
void noteSound(VexaMsePlayerHandle player);

// Whether a frame of sound is refused that the simulator would take.
bool refusesSound(VexaMsePlayerHandle player, const VexaMseFrame& frame);

// What comes with a frame, after the simulator's `result`.
void noteFrame(VexaMsePlayerHandle player, const VexaMseFrame& frame, int result);

// What comes with a start.
void startSound(VexaMsePlayerHandle player);

// The position that a broken player returns instead of `seconds`.
double positionOfSound(VexaMsePlayerHandle player, double seconds, bool is_paused);

// Whether the mark of an end is kept from the simulator; other ends may follow.
bool changesEndOfSound(VexaMsePlayerHandle player);

// Whether `rule` is broken and the player has sound: its queue stays.
bool keepsSound(const char* rule, VexaMsePlayerHandle player);

// Whether the latest player that was fed has frames of both kinds.
bool hasBothKinds();

// What is left of a player after `stop`, and after `destroy`.
void stopSound(VexaMsePlayerHandle player);
void forgetSound(VexaMsePlayerHandle player);

}  // namespace broken

#endif  // TESTS_PLATFORM_CHECK_BROKEN_SOUND_H_
