// The simulated platform: the whole platform contract without media.
//
// A program that links this platform decides what the engine returns and when it reports. Every
// call, every callback and every line that the program adds goes into one ordered transcript, so
// that the order across browser, library, host and engine can be checked. The engine is strict:
// what the contract forbids its caller is recorded as a violation and refused.
//
// Everything here is process-wide. Thread: any, unless a function says otherwise.
//
// Lines of the transcript:
//   create() -> p1                     players are p1, p2, ... since the last reset
//   p1.seek(12700)                     a call, its name without vexa_ and vexa_media_player_
//   p1.seek(12700) failed              ... that was refused
//   null.start() failed                ... with a null handle
//   read PrefAudLang                   a look-up in one of the configuration stores
//   p1 <- state(5)                     a callback that is about to be delivered
//   anything else                      `note`
#ifndef PLATFORM_SIM_SIM_H_
#define PLATFORM_SIM_SIM_H_

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vexa_media_engine.h"

namespace sim {

// --- Life ---

// Back to the first moment of the process, for all three engines: players and DRM systems end
// without a callback, knobs, stores, transcript and violations are as at start, and
// `vexa_media_init` may come again.
// Must not be called from inside a callback, or while another thread is inside the platform.
void reset();

// What the engine does besides giving results.
enum class Behaviour {
  kScripted,   // reports nothing by itself
  kAutomatic,  // reports on its own what an engine with ideal media would, on the dispatcher
  kRealTime,   // the same, and time goes by
};

// An automatic engine follows the state table of vexa_media_engine.h: `load` leads to state 2,
// duration, size, tracks and state 4; `start`, `pause` and `stop` to 5, 6 and 1; `seek` to 7,
// seek-done and 5 or 6. What comes before state 4 is remembered and takes effect after it; what
// needs loaded media is refused without. Duration, size and tracks are what the knobs below say.
// Its time stands still: the position is where the last seek went, and the end comes by
// `deliverState`, after which it goes on as after an end of its own.
//
// In real time a load takes 30 ms, and each player has a position of its own, which advances while
// it plays. State 9 comes
// after the last pass of the loop, the MSE engine's end after the last frame; an MSE player plays
// what was fed, and its queue can be full; and of the key systems only "com.microsoft.playready" is
// known.
// A process that is started with VEXA_SIM_BEHAVIOUR=automatic or real-time begins so, with a
// duration of three seconds: for programs that know nothing of the simulator.
void setBehaviour(Behaviour behaviour);

// How the next loads of `url` end in an automatic engine: with this error instead of state 4. 0
// ends it.
void setLoadError(const std::string& url, int error);

// Has the next loads of `url` run out of data in real time: playback waits once at this position,
// for so long; of calls, `stop` and `load` alone take effect meanwhile. Unit: `at` in seconds; less
// than 0 ends it.
void setStall(const std::string& url, double at, std::chrono::milliseconds time);

// As an error: the load stays in state 2, as one from a server that is silent.
constexpr int kNeverLoads = -1;

// --- Transcript ---

// Adds a line.
void note(const std::string& line);

std::vector<std::string> transcript();

// Returns the transcript and empties it.
std::vector<std::string> takeTranscript();

// With recording off no line is made, and a call without knobs takes no lock and makes no system
// call: for measurements, and for races that a lock would hide from a thread sanitizer.
void setRecording(bool on);

// --- Violations ---

// What a caller did that the contract forbids, as "p1.set_volume(101): volume outside 0..100".
std::vector<std::string> violations();

// Returns the violations and empties the list.
std::vector<std::string> takeViolations();

// Whether a violation prints itself on standard error and aborts. Off at start.
void setFatal(bool fatal);

// --- Failures, delays and coincidences, by the name of a function of the contract ---

constexpr int kAlways = -1;

// Makes the next `times` calls of `function` fail, or all of them. An injected failure does
// nothing, writes no out-parameter (but a failed creation writes a handle that is none) and is
// noted like any other. 0 ends it. A name that the contract doesn't have is a violation.
void fail(const std::string& function, int times = kAlways);

// Makes `function` return this much later than it takes effect.
void delay(const std::string& function, std::chrono::microseconds time);

// Runs `action` inside the next call of `function`, when it has taken effect and before it returns:
// for what other threads do in the meantime.
void onCall(const std::string& function, std::function<void()> action);

// --- What the getters write. Unknown at start; NaN is unknown. Unit: as in the contract ---

void setPosition(double seconds);
void setDuration(double seconds);
void setBuffered(double start, double end);
void setSeekableRange(double start, double end);
void setStartDate(double milliseconds);

// The tracks of one kind; their number is the count. Kinds that were never set have no tracks.
// Selecting and unselecting changes the records' `selected`.
void setTracks(VexaMediaPlayerTrackType_e type,
               const std::vector<VexaMediaPlayerTrackInfo_t>& tracks);

// --- Configuration, user agent, browser log. Keys are absent at start ---

enum class Store {
  kBrowser,   // vexa_mas_config_*
  kReceiver,  // vexa_config_*
};

// How a text is handed out. All but the first are platforms that break the contract.
enum class TextFault {
  kProper,
  kUnterminated,    // fills the whole capacity, blanks after the text, no terminator
  kLengthTooLarge,  // reports a length far beyond the capacity
  kLengthNegative,  // reports -1
};

void setText(Store store, const std::string& key, const std::string& value,
             TextFault fault = TextFault::kProper);
void setInt(Store store, const std::string& key, int value);
void remove(Store store, const std::string& key);

// The user agent; no value: null, and yet success. At start "sim/1.0".
void setUserAgent(const std::optional<std::string>& user_agent);

// What `logging::GetMinLogLevel` returns. 0 at start.
void setMinLogLevel(int level);

// A line of the browser's log. It is kept here and printed nowhere.
struct BrowserLine {
  std::string file;
  int line;
  int severity;
  std::string text;
};

// Returns the lines of the browser's log and empties it.
std::vector<BrowserLine> takeBrowserLog();

// --- Players ---

// The living players in the order of their creation.
std::vector<VexaMediaPlayerHandle> players();

// The record that a player has registered; all null when there is none.
VexaMediaPlayerCallbacks callbacks(VexaMediaPlayerHandle player);

// --- Callbacks, one function each ---
//
// On the dispatcher a callback is queued and delivered by the one dispatcher thread of its player;
// on the caller's thread it is delivered at once. Records and texts are copied first; what the
// library receives is overwritten and freed as soon as the callback has returned. A player that is
// unknown, destroyed or without a registered record receives nothing.
//
// Callbacks of one player never overlap. `vexa_media_player_destroy` drops what is queued. Called
// from another thread it waits until the callback in progress has returned, and is the one call
// that waits; called from inside a callback, that callback is the last one.

enum class On { kCaller, kDispatcher };

void deliverState(VexaMediaPlayerHandle player, int state, On on = On::kCaller);
void deliverMetaData(VexaMediaPlayerHandle player, const VexaMediaPlayerMetaData_t* meta_data,
                     On on = On::kCaller);
void deliverError(VexaMediaPlayerHandle player, int error, int sub_error, On on = On::kCaller);
void deliverRate(VexaMediaPlayerHandle player, double rate, On on = On::kCaller);
void deliverSeekDone(VexaMediaPlayerHandle player, On on = On::kCaller);
void deliverTrackInfo(VexaMediaPlayerHandle player, int type, On on = On::kCaller);
void deliverTextCueTrack(VexaMediaPlayerHandle player, const VexaMediaPlayerTextCueTrack_t* track,
                         On on = On::kCaller);
void deliverTextCue(VexaMediaPlayerHandle player, const VexaMediaPlayerTextCue_t* cue,
                    On on = On::kCaller);
void deliverRemoveTextCueTrack(VexaMediaPlayerHandle player, int index, On on = On::kCaller);
void deliverDrmInitData(VexaMediaPlayerHandle player, int type, const char* data, int size,
                        int request_id, On on = On::kCaller);

// Waits until the dispatcher has nothing queued and nothing in progress. False: the time is up.
// Must not be called on the dispatcher.
bool drain(VexaMediaPlayerHandle player,
           std::chrono::milliseconds deadline = std::chrono::seconds(10));

}  // namespace sim

#endif  // PLATFORM_SIM_SIM_H_
