// Reports of a simulated URL engine that breaks its contract: they pass through here, and some are
// lost or changed.
#ifndef TESTS_PLATFORM_CHECK_BROKEN_REPORTS_H_
#define TESTS_PLATFORM_CHECK_BROKEN_REPORTS_H_

#include <atomic>
#include <string>

#include "tests/platform_check/broken.h"

namespace broken {

// What a player has been through, and the receiver of its reports. Lives as long as the process.
struct Trace {
  VexaMediaPlayerCallbacks to = {};
  std::atomic<bool> loaded_once{false};  // a load was requested
  std::atomic<bool> stopped{false};
  std::atomic<bool> finished{false};
  std::atomic<bool> failed{false};
  std::atomic<bool> sought{false};  // a seek was done, and playback has not gone on
  std::atomic<bool> is_silent{false};
  std::atomic<bool> is_remote{false};  // it is loaded from a server
  std::atomic<bool> had_half{false};   // half a file was loaded once
  std::atomic<bool> is_buffering{false};
  std::atomic<int> asked_while_buffering{0};  // for the position
  std::atomic<bool> went_beyond{false};       // by a seek
  std::atomic<int> seeks_open{0};
  std::atomic<bool> is_loading{false};
  std::atomic<bool> is_playing{false};
  std::atomic<double> left_at{-1};  // the position before the last seek; -1: it did not play
  std::atomic<std::chrono::steady_clock::time_point> done_at{};
  std::atomic<double> rate{1};
  std::string user_agent, proxy, language;
};

Trace& traceOf(VexaMediaPlayerHandle player);

bool isLiving(VexaMediaPlayerHandle player);
bool isLoaded(VexaMediaPlayerHandle player);

// What the engine is to report to, so that the reports pass through here on their way to `to`.
VexaMediaPlayerCallbacks receiveFor(VexaMediaPlayerHandle player,
                                    const VexaMediaPlayerCallbacks& to);

// How a load from one of the rules' servers ends; `url` names it by its last part.
void setServerErrors(const std::string& url, Trace* trace);

// What a load from one of them meets: what is broken about it happens now or later.
void setServerContent(const std::string& url, Trace* trace);

// Has the tracks selected as a load does, by the viewer's language.
void preferAudio(const std::string& language);

void sleepFor(int milliseconds);

}  // namespace broken

#endif  // TESTS_PLATFORM_CHECK_BROKEN_REPORTS_H_
