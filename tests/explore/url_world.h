// A browser's URL player on the simulated engine, what the browser does with it, and what the
// engine reports.
#ifndef TESTS_EXPLORE_URL_WORLD_H_
#define TESTS_EXPLORE_URL_WORLD_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "tests/explore/browser.h"

namespace explore {

struct UrlWorld {
  static constexpr bool kLinearisable = true;
  static constexpr char kOtherThread[] = "engine";
  // The agent is asked by each load; its worker stays for the whole process.
  static void prepare();

  UrlWorld();
  std::string observe();
  void demandFittingRectangle();

  Process process;
  EventList events, other_events;
  std::unique_ptr<vexa::IMediaPlayer> player;
  VexaMediaPlayerHandle engine = nullptr;
  bool shows = false;             // played, and neither stopped nor ended since
  bool changes_listener = false;  // which events come depends on the moment
  bool blanks = false;            // a track was left: the rectangle may be none
  bool selects = false;           // a track was chosen: the rectangle may be the window
  bool gives_up = false;  // the engine drops a seek, or nobody is notified of its end: it stays
  bool automatic = false;
};

using UrlStep = Step<UrlWorld>;
using UrlScript = Script<UrlWorld>;

// --- The browser's operations ---

// Does `act` unless the player is gone.
UrlStep operation(const std::string& name, std::function<int(vexa::IMediaPlayer&)> act);
UrlStep seekTo(double seconds);
UrlStep windowAt(VexaRect rect);
UrlStep readPosition();
UrlStep readSize();
UrlStep loadIt();
UrlStep playIt();
UrlStep pauseIt();
UrlStep stopIt();
UrlStep destroyIt();
UrlStep deleteIt();
UrlStep listenTo(const std::string& name, EventList UrlWorld::*list);

// Those that meet state which the engine's thread changes too, and all.
std::vector<UrlStep> meetingOperations();
std::vector<UrlStep> allOperations();

// --- The engine's reports ---

UrlStep reportState(int state);
UrlStep reportSize(int width, int height);
UrlStep reportSeekDone();

std::vector<UrlStep> meetingReports();
std::vector<UrlStep> allReports();

}  // namespace explore

#endif  // TESTS_EXPLORE_URL_WORLD_H_
