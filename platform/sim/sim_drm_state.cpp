#include "platform/sim/sim_drm_state.h"

#include <optional>
#include <utility>

namespace sim {
namespace drm {
namespace {

void forgetTexts(State& state) VEXA_REQUIRES(state.mutex) {
  state.url = "http://licence.example/rights";
  state.response = "<licence/>";
  state.init_data.clear();
}

DrmAnswer takeAnswer(DrmStep step) {
  if (!state().has_scripts.load(std::memory_order_relaxed)) {
    return DrmAnswer::kSuccess;
  }
  vexa::MutexLock lock(state().mutex);
  const auto script = state().scripts.find(step);
  if (script == state().scripts.end() || script->second.times == 0) {
    return DrmAnswer::kSuccess;
  }
  if (script->second.times > 0) {
    --script->second.times;
  }
  return script->second.answer;
}

void dispatch(DrmSystem* system, bool late, const std::function<void()>& callback) {
  if (!late && isAutomatic()) {
    system->dispatcher->post(callback);
    return;
  }
  vexa::MutexLock lock(state().mutex);
  state().waiting.push_back({system, late, callback});
}

}  // namespace

State& state() {
  static State& instance = *[] {
    auto* made = new State();
    vexa::MutexLock lock(made->mutex);
    forgetTexts(*made);
    return made;
  }();
  return instance;
}

void answer(DrmSystem* system, DrmStep step, const char* name, int ticket, bool possible,
            const std::string& arguments, const std::function<void(int, bool)>& callback) {
  const DrmAnswer how = takeAnswer(step);
  if (how == DrmAnswer::kNever) {
    return;
  }
  const int with = how == DrmAnswer::kWrongTicket ? ticket + 1 : ticket;
  const bool success = possible && how != DrmAnswer::kFailure;
  const auto delivery = [=] {
    if (recording()) {
      note(system->name() + " <- " + name + "(" + std::to_string(with) + ", " + arguments +
           (success ? ", 1)" : ", 0)"));
    }
    callback(with, success);
  };
  for (int left = how == DrmAnswer::kTwice ? 2 : 1; left > 0; --left) {
    dispatch(system, how == DrmAnswer::kLate, delivery);
  }
}

void forgetWaiting(const DrmSystem* system) {
  vexa::MutexLock lock(state().mutex);
  auto& waiting = state().waiting;
  for (auto next = waiting.begin(); next != waiting.end();) {
    next = next->system == system && !next->late ? waiting.erase(next) : next + 1;
  }
}

}  // namespace drm

using drm::DrmSystem;
using drm::state;

void resetDrm() {
  drm::State& s = state();
  for (DrmSystem* system : s.systems.living()) {
    system->dispatcher->end();
  }
  s.systems.clear();
  s.sessions.clear();
  s.session_ticket = 0;
  s.has_scripts = false;
  vexa::MutexLock lock(s.mutex);
  s.scripts.clear();
  s.waiting.clear();
  drm::forgetTexts(s);
}

void setDrmAnswer(DrmStep step, DrmAnswer answer, int times) {
  vexa::MutexLock lock(state().mutex);
  state().scripts[step] = {answer, times};
  state().has_scripts = true;
}

void setDrmSessionTicket(int ticket) { state().session_ticket = ticket; }

void setDrmUrl(const std::string& url) {
  vexa::MutexLock lock(state().mutex);
  state().url = url;
}

void setDrmResponse(const std::string& response) {
  vexa::MutexLock lock(state().mutex);
  state().response = response;
}

bool deliverDrm() {
  std::optional<drm::Waiting> next;
  {
    vexa::MutexLock lock(state().mutex);
    if (state().waiting.empty()) {
      return false;
    }
    next = std::move(state().waiting.front());
    state().waiting.pop_front();
  }
  if (next->late) {
    next->callback();
  } else {
    next->system->dispatcher->deliver(next->callback);
  }
  return true;
}

int deliverAllDrm() {
  int count = 0;
  while (deliverDrm()) {
    ++count;
  }
  return count;
}

bool drainDrm(std::chrono::milliseconds deadline) {
  bool drained = true;
  for (const DrmSystem* system : state().systems.all()) {
    drained = system->dispatcher->drain(deadline) && drained;
    system->dispatcher->deliver([] {});  // after a callback that has ended its own system
  }
  return drained;
}

std::vector<VexaDrmSystemHandle> drmSystems() {
  const std::vector<DrmSystem*> living = state().systems.living();
  return {living.begin(), living.end()};
}

DrmReceiver drmReceiver(VexaDrmSystemHandle handle) {
  const DrmSystem* const system = state().systems.find(handle);
  return system != nullptr ? system->receiver : DrmReceiver{};
}

std::string drmInitData() {
  vexa::MutexLock lock(state().mutex);
  return state().init_data;
}

}  // namespace sim
