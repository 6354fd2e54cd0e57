// The browser's own duties.
#include <algorithm>
#include <map>

#include "apps/trace/check/breaches.h"

namespace trace {
namespace {

constexpr double kEventAtMost = 1.0;  // Unit: seconds. Playback waits meanwhile.

bool isPlayerCall(const Event& event) {
  const Class of = event.row().params[0].of;
  return event.side() == Side::kBrowser && (of == Class::kPlayer || of == Class::kSink) &&
         event.row().params[0].kind == kObject;
}

// What may still be called: it asks nothing of the engine.
bool isHarmless(std::string_view operation) {
  return operation == "destroy" || operation == "~IMediaPlayer" || operation == "getPlayerId" ||
         operation == "getLoadType" || operation == "setPlayerListener";
}

// Two calls of one player at a time: only from inside of an event may a second one be made.
void checkOneCall(Evidence& evidence) {
  std::map<int, std::size_t> running;  // by player: the call that ends last
  for (std::size_t i = 0; i < evidence.trace().events.size(); ++i) {
    const Event& event = evidence.event(i);
    const int player = evidence.account().playerOf(i);
    if (!isPlayerCall(event) || event.phase != Phase::kEnter || player == Account::kNoPlayer) {
      continue;
    }
    if (evidence.isInside(i, Side::kListener)) {
      continue;
    }
    const auto other = running.find(player);
    if (other != running.end() && evidence.event(other->second).thread != event.thread &&
        evidence.event(other->second).partner > i) {
      evidence.report("browser-one-call", i, "another thread is inside of a call of this player");
    }
    running[player] = i;
  }
}

void checkLives(Evidence& evidence) {
  for (std::size_t i = 0; i < evidence.trace().events.size(); ++i) {
    const Event& event = evidence.event(i);
    const int player = evidence.account().playerOf(i);
    if (player == Account::kNoPlayer || event.phase != Phase::kEnter) {
      continue;
    }
    const PlayerLife& life = evidence.account().players()[static_cast<std::size_t>(player)];
    const std::string_view operation = evidence.operation(i);
    if (isPlayerCall(event)) {
      if (life.deleted < i) {
        evidence.report("browser-after-delete", i, "a call of a player that was deleted");
      } else if (life.destroyed < i && !isHarmless(operation)) {
        evidence.report("browser-after-destroy", i, "a call of a player that was destroyed");
      }
      if (operation == "~IMediaPlayer" && evidence.isInside(i, Side::kListener)) {
        evidence.report("browser-delete-inside", i, "a player is deleted from inside of an event");
      }
    } else if (event.side() == Side::kListener && evidence.duration(i) > kEventAtMost) {
      evidence.report("browser-event-quick", i, "an event took longer than 1 s");
    }
  }
}

// The recorder looks at a listener before each of its events.
void checkListeners(Evidence& evidence) {
  for (std::size_t i = 0; i < evidence.trace().events.size(); ++i) {
    const Event& event = evidence.event(i);
    if (event.point == pointNumber("listener lost")) {
      evidence.report("browser-listener", event.parent != Event::kNoEvent ? event.parent : i,
                      "the listener was gone before this event");
    }
  }
}

}  // namespace

void checkBrowser(Evidence& evidence) {
  checkOneCall(evidence);
  checkLives(evidence);
  checkListeners(evidence);
}

}  // namespace trace
