// The simulated MSE engine: what a program that links the simulated platform can ask of it besides
// its contract.
//
// Transcript, failures, delays, the position and `Behaviour` are those of sim.h; players read m1,
// m2, ... and the names of calls lose vexa_mse_player_:
//   create() -> m1
//   m1.append_frame(1, 5 bytes 1a2b3c4d, 3000000)    kind, bytes with their checksum, timestamp
//   m1 <- buffer_state(1)
// An automatic engine reports 2, 3 and 1 after `start`, `pause` and `stop`, the first frame after
// the first `start`, and the end after `set_end_of_stream`. In real time it waits for frames: 2 and
// the first frame come when every described stream was fed, "enough" at two seconds in each of
// them, a queue of 10 s is full, and a codec of the other kind is refused.
#ifndef PLATFORM_SIM_SIM_MSE_H_
#define PLATFORM_SIM_SIM_MSE_H_

#include "platform/sim/sim.h"
#include "vexa_mse_engine.h"

namespace sim {

// Ends all MSE players without a callback; their handles become unknown. Must not be called from
// inside a callback, or while another thread is inside the engine.
void resetMse();

// The living players in the order of their creation.
std::vector<VexaMsePlayerHandle> msePlayers();

// The record that a player has registered; all null when there is none.
VexaMsePlayerCallbacks mseCallbacks(VexaMsePlayerHandle player);

// Callbacks, as in sim.h. One whose place in the record is null is not delivered.
void deliverMseState(VexaMsePlayerHandle player, int state, On on = On::kCaller);
void deliverMseError(VexaMsePlayerHandle player, int error, int sub_error, On on = On::kCaller);
void deliverMseFirstFrame(VexaMsePlayerHandle player, On on = On::kCaller);
void deliverMseBufferState(VexaMsePlayerHandle player, int state, On on = On::kCaller);
void deliverMseEndOfStream(VexaMsePlayerHandle player, On on = On::kCaller);

// Waits until the dispatcher has nothing queued and nothing in progress. False: the time is up.
bool drainMse(VexaMsePlayerHandle player,
              std::chrono::milliseconds deadline = std::chrono::seconds(10));

}  // namespace sim

#endif  // PLATFORM_SIM_SIM_MSE_H_
