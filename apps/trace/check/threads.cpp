// Rules about callbacks: from where they come, when, and how many at a time.
#include <algorithm>
#include <set>

#include "apps/trace/check/breaches.h"

namespace trace {
namespace {

constexpr double kWaits = 0.2;  // Unit: seconds. A call that takes so long has waited.

struct Names {
  const char* single;
  const char* thread;
  const char* outside;
  const char* destroyed;
  const char* inside;
};

const Names& namesOf(const EngineLife& life) {
  static constexpr Names kAll[] = {
      {"callback-single", "callback-thread", "callback-outside", "callback-destroyed",
       "destroy-inside"},
      {"mse-callback-single", "mse-callback-thread", "mse-callback-outside",
       "mse-callback-destroyed", "mse-destroy-inside"},
      {nullptr, nullptr, "drm-callback-outside", "drm-callback-destroyed", "drm-destroy-inside"}};
  return kAll[static_cast<std::size_t>(life.kind)];
}

void checkCallbacks(Evidence& evidence, const EngineLife& life) {
  const Names& names = namesOf(life);
  std::set<uint32_t> threads;
  uint32_t busy_until = 0;
  for (const std::size_t at : life.callbacks) {
    const Event& event = evidence.event(at);
    if (life.destroyed < at) {
      evidence.report(names.destroyed, at, "a callback after destroy had returned");
      continue;
    }
    if (evidence.isInside(at, Side::kEngine)) {
      evidence.report(names.outside, at, "a callback from inside a call");
    } else if (names.single != nullptr && at < busy_until) {
      evidence.report(names.single, at, "a callback while another one is in progress");
    } else if (names.thread != nullptr && threads.insert(event.thread).second &&
               threads.size() == 2) {
      evidence.report(names.thread, at, "callbacks of one player from two threads");
    }
    busy_until = std::max(busy_until, event.partner != Event::kNoEvent ? event.partner : 0);
  }
}

// A call that begins while a callback of its player is in progress on another thread must not wait
// for its end; destroy alone does.
void checkWaiting(Evidence& evidence, const EngineLife& life, std::size_t call) {
  if (evidence.duration(call) < kWaits) {
    return;
  }
  for (const std::size_t at : life.callbacks) {
    const Event& callback = evidence.event(at);
    const bool overlaps = callback.partner != Event::kNoEvent && callback.partner > call &&
                          callback.partner < evidence.event(call).partner;
    if (overlaps && callback.thread != evidence.event(call).thread &&
        evidence.seconds(evidence.event(call).partner) - evidence.seconds(callback.partner) <
            kWaits / 2) {
      evidence.report("calls-free", call, "the call waited for a callback to end");
      return;
    }
  }
}

}  // namespace

void checkThreads(Evidence& evidence) {
  for (const EngineLife& life : evidence.lives()) {
    checkCallbacks(evidence, life);
    for (const std::size_t call : life.calls) {
      const bool inside = evidence.isInside(call, Side::kCallback);
      const std::string_view operation = evidence.operation(call);
      const bool failed =
          evidence.event(call).partner != Event::kNoEvent && !evidence.account().succeeded(call);
      if (operation.substr(0, 7) == "destroy") {
        if (inside && failed) {
          evidence.report(namesOf(life).inside, call, "destroy was refused inside a callback");
        }
        continue;
      }
      if (inside && failed && operation == "set_video_rect") {
        evidence.report("calls-inside", call, "a call was refused inside a callback");
      }
      if (!inside) {
        checkWaiting(evidence, life, call);
      }
    }
  }
}

}  // namespace trace
