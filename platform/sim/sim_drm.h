// The simulated DRM engine: what a program that links the simulated platform can ask of it besides
// its contract.
//
// Transcript, failures, delays and `Behaviour` are those of sim.h; systems read d1, d2, ..., the
// names of calls lose vexa_drm_, sessions are called session-1, session-2, ...:
//   create_drm_system("com.microsoft.playready") -> d1
//   d1.generate_request(0, session-1, video/mp4, 2, 46 bytes 1a2b3c4d, 0)
//   d1 <- session_update_request(0, session-1, 1)     a callback with its ticket and success
//
// Each request that the contract answers by a callback gets an answer. Automatic, it comes from the
// one dispatcher thread of its system; scripted, it waits until the program delivers it. A refused
// request whose result the library ignores is answered without success.
//
// Session ids are owned here, overwritten when they end, and never given out twice. A call with one
// that has ended is refused like a stale handle; with one that was never given out it is a
// violation.
#ifndef PLATFORM_SIM_SIM_DRM_H_
#define PLATFORM_SIM_SIM_DRM_H_

#include "platform/sim/sim.h"
#include "vexa_drm_engine.h"

namespace sim {

// Ends all DRM systems without a callback; answers and texts are as at start. Must not be called
// from inside a callback, or while another thread is inside the engine.
void resetDrm();

enum class DrmStep { kCreateSession, kGenerateRequest, kRequestKey, kUpdateSession, kCloseSession };

enum class DrmAnswer {
  kSuccess,
  kFailure,
  kWrongTicket,  // success for the ticket after the right one
  kTwice,        // success, and the same again
  kNever,
  kLate,  // success that waits for `deliverDrm` and comes even to a system that has ended
};

// How the next `times` requests of a step are answered, or all of them. At start kSuccess.
void setDrmAnswer(DrmStep step, DrmAnswer answer, int times = kAlways);

// The ticket of `session_created`, which its request doesn't carry. 0 at start.
void setDrmSessionTicket(int ticket);

// Where licence requests are to go. At start "http://licence.example/rights".
void setDrmUrl(const std::string& url);

// What the licence server says. At start "<licence/>".
void setDrmResponse(const std::string& response);

// Delivers the oldest answer that waits, on the caller's thread. False: none waits.
bool deliverDrm();

// Delivers answers until none waits, those included that come of them; returns their number.
int deliverAllDrm();

// Waits until no dispatcher has anything queued or in progress, those of systems that were ended
// from inside a callback included. False: the time is up.
bool drainDrm(std::chrono::milliseconds deadline = std::chrono::seconds(10));

// The living systems in the order of their creation.
std::vector<VexaDrmSystemHandle> drmSystems();

// What a system was created with; all null for one that has ended.
struct DrmReceiver {
  void* user_data;
  VexaDrmCallbacks callbacks;
};
DrmReceiver drmReceiver(VexaDrmSystemHandle system);

// The init data of the last request. Not kept while recording is off.
std::string drmInitData();

}  // namespace sim

#endif  // PLATFORM_SIM_SIM_DRM_H_
