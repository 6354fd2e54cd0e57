// What the simulated DRM engine keeps, shared by its contract functions and by what a test asks of
// it (sim_drm.h).
#ifndef PLATFORM_SIM_SIM_DRM_STATE_H_
#define PLATFORM_SIM_SIM_DRM_STATE_H_

#include <atomic>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/mutex.h"
#include "platform/sim/sim_drm.h"
#include "platform/sim/sim_objects.h"

namespace sim::drm {

struct DrmSystem {
  explicit DrmSystem(int number_in) : number(number_in) {}
  ~DrmSystem() { dispatcher->end(); }

  std::string name() const { return "d" + std::to_string(number); }

  const int number;
  const std::shared_ptr<Dispatcher> dispatcher = std::make_shared<Dispatcher>();
  DrmReceiver receiver = {};
};

// The id comes first: a session is found by the address of its id.
struct Session {
  explicit Session(int number_in)
      : number(number_in), size(snprintf(id, sizeof(id), "session-%d", number_in)) {}

  std::string name() const { return "session-" + std::to_string(number); }

  char id[32] = {};
  const int number;
  const int size;
  std::atomic<DrmSystem*> owner{nullptr};
};

struct Waiting {
  DrmSystem* system;
  bool late;
  std::function<void()> callback;
};

struct Script {
  DrmAnswer answer;
  int times;
};

struct State {
  Registry<DrmSystem> systems;
  Registry<Session> sessions;
  std::atomic<int> session_ticket{0};
  std::atomic<bool> has_scripts{false};

  vexa::Mutex mutex;
  std::map<DrmStep, Script> scripts VEXA_GUARDED_BY(mutex);
  std::deque<Waiting> waiting VEXA_GUARDED_BY(mutex);
  std::string url VEXA_GUARDED_BY(mutex);
  std::string response VEXA_GUARDED_BY(mutex);
  std::string init_data VEXA_GUARDED_BY(mutex);
};

// Never destroyed: dispatchers may outlive the end of `main`.
State& state();

// Answers a request by `callback`, which receives ticket and success. `arguments` is what the
// transcript shows between the two.
void answer(DrmSystem* system, DrmStep step, const char* name, int ticket, bool possible,
            const std::string& arguments, const std::function<void(int, bool)>& callback);

// Takes the answers of `system` that wait; late ones stay.
void forgetWaiting(const DrmSystem* system);

}  // namespace sim::drm

#endif  // PLATFORM_SIM_SIM_DRM_STATE_H_
