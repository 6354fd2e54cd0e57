#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

#include "platform/sim/sim_drm.h"
#include "platform/sim/sim_guarded_buffer.h"
#include "platform/sim/sim_objects.h"

namespace sim {
namespace {

constexpr char kRequest[] = "<request/>";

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

void forgetTexts(State& state) VEXA_REQUIRES(state.mutex) {
  state.url = "http://licence.example/rights";
  state.response = "<licence/>";
  state.init_data.clear();
}

// Never destroyed: dispatchers may outlive the end of `main`.
State& state() {
  static State& instance = *[] {
    auto* made = new State();
    vexa::MutexLock lock(made->mutex);
    forgetTexts(*made);
    return made;
  }();
  return instance;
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

// Answers a request by `callback`, which receives ticket and success. `arguments` is what the
// transcript shows between the two.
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

// A session as the transcript shows it. The id itself is not read: it may be ending.
std::string sessionName(const void* id) {
  const Session* const session = state().sessions.find(id);
  return id == nullptr ? "null" : session != nullptr ? session->name() : "ended session";
}

std::string sized(const void* bytes, std::size_t size) {
  return bytes == nullptr ? text("null, %zu", size)
                          : text("%zu bytes %08x", size, checksum(bytes, size));
}

std::size_t sizeOf(int size) { return size > 0 ? static_cast<std::size_t>(size) : 0; }

class DrmCall : public ObjectCall<DrmSystem> {
 public:
  template <typename Arguments>
  DrmCall(const char* function, VexaDrmSystemHandle handle, const Arguments& arguments)
      : ObjectCall(state().systems, "vexa_drm_", function, handle, arguments), function_(function) {
    require(object() != nullptr || handle == nullptr || state().systems.knows(handle),
            "unknown handle");
  }

  // The session, or null, which refuses the call.
  Session* session(const void* id, int size) {
    Session* const found = state().sessions.find(id);
    accept(found != nullptr && found->owner == object());
    require(found != nullptr || id == nullptr || state().sessions.knows(id),
            "session id that was never given out");
    require(found == nullptr || size == found->size, "size is not the session's");
    return found;
  }

  // The bytes must stay as they are while the call lasts, its delay included.
  void requireUnchanged(const void* bytes, std::size_t size) {
    const uint32_t before = checksum(bytes, size);
    takeDelay(function_);
    require(before == checksum(bytes, size), "bytes changed during the call");
  }

 private:
  const char* const function_;
};

VexaDrmStatus_e statusOf(bool success) {
  return success ? VEXA_DRM_STATUS_OK : VEXA_DRM_STATUS_FAILED;
}

void endSession(Session* session) {
  if (state().sessions.remove(session)) {
    memset(session->id, kPoison, sizeof(session->id));
  }
}

}  // namespace

void resetDrm() {
  State& s = state();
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
  forgetTexts(s);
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
  std::optional<Waiting> next;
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
    system->dispatcher->deliver([] {});  // behind a callback that has ended its own system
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

using sim::DrmCall;
using sim::DrmStep;
using sim::quoted;
using sim::state;
using sim::statusOf;
using sim::text;

extern "C" {

int vexa_drm_init(void) {
  const bool failed = sim::takeFailure(__func__);
  sim::takeDelay(__func__);
  sim::note(failed ? "drm init() failed" : "drm init()");
  return failed ? sim::kRefused : sim::kDone;
}

int vexa_drm_create_drm_system(const char* key_system, void* user_data, VexaDrmCallbacks callbacks,
                               VexaDrmSystemHandle* out) {
  const std::string line = "create_drm_system(" + quoted(key_system) + ")";
  const bool whole =
      callbacks.session_created != nullptr && callbacks.session_update_request != nullptr &&
      callbacks.session_update != nullptr && callbacks.session_close != nullptr &&
      callbacks.server_response != nullptr && callbacks.key_status_changed != nullptr;
  if (!whole || key_system == nullptr || out == nullptr) {
    sim::violate(line + ": no key system, no out-parameter, or a callback missing");
    return sim::kRefused;
  }
  const bool known = !sim::isRealTime() || strcmp(key_system, "com.microsoft.playready") == 0;
  auto* const created = !known || sim::takeFailure(__func__) ? nullptr : state().systems.add();
  sim::takeDelay(__func__);
  if (created == nullptr) {
    memset(out, sim::kPoison, sizeof(*out));
    sim::note(line + " failed");
    return sim::kRefused;
  }
  created->receiver = {user_data, callbacks};
  *out = created;
  sim::note(line + " -> " + created->name());
  return sim::kDone;
}

int vexa_drm_destroy_drm_system(VexaDrmSystemHandle drm_system) {
  DrmCall call(__func__, drm_system, &sim::nothing);
  if (call.granted() && state().systems.remove(call.object())) {
    {
      vexa::MutexLock lock(state().mutex);
      auto& waiting = state().waiting;
      for (auto next = waiting.begin(); next != waiting.end();) {
        next = next->system == call.object() && !next->late ? waiting.erase(next) : next + 1;
      }
    }
    call.object()->dispatcher->end();
    for (sim::Session* session : state().sessions.living()) {
      if (session->owner == call.object()) {
        sim::endSession(session);
      }
    }
  }
  return call.result();
}

int vexa_drm_create_session(VexaDrmSystemHandle drm_system, int zero, const void* session_or_null) {
  DrmCall call(__func__, drm_system,
               [=] { return text("%d, %s", zero, sim::sessionName(session_or_null).c_str()); });
  call.require(zero == 0, "second argument is not 0");
  auto* const system = call.object();
  if (!call.granted()) {
    return call.result();
  }
  sim::answer(system, DrmStep::kCreateSession, "session_created", state().session_ticket, true, "-",
              [system](int ticket, bool success) {
                sim::Session* const session = success ? state().sessions.add() : nullptr;
                if (session != nullptr) {
                  session->owner = system;
                }
                const auto& to = system->receiver;
                to.callbacks.session_created(to.user_data, ticket, statusOf(session != nullptr),
                                             session, session != nullptr ? session->size : 0,
                                             session != nullptr);
              });
  return call.result();
}

int vexa_drm_close_session(VexaDrmSystemHandle drm_system, int zero, const void* session,
                           int session_size) {
  const std::string name = sim::sessionName(session);
  DrmCall call(__func__, drm_system, [&] { return text("%d, %s", zero, name.c_str()); });
  call.require(zero == 0, "second argument is not 0");
  sim::Session* const found = call.session(session, session_size);
  auto* const system = call.object();
  if (!call.granted()) {
    return call.result();
  }
  sim::answer(system, DrmStep::kCloseSession, "session_close", 0, true, name,
              [system, name](int ticket, bool success) {
                const sim::GuardedBuffer id(name);
                const auto& to = system->receiver;
                to.callbacks.session_close(to.user_data, ticket, VEXA_DRM_STATUS_OK, id.as(),
                                           id.size(), success);
              });
  sim::endSession(found);
  return call.result();
}

int vexa_drm_generate_request(VexaDrmSystemHandle drm_system, int ticket, const void* session,
                              int session_size, const char* init_data_type, int two,
                              const void* init_data, unsigned int init_data_size, int zero) {
  const std::string name = sim::sessionName(session);
  DrmCall call(__func__, drm_system, [&] {
    return text("%d, %s, %s, %d, %s, %d", ticket, name.c_str(), quoted(init_data_type).c_str(), two,
                sim::sized(init_data, init_data_size).c_str(), zero);
  });
  call.require(two == 2 && zero == 0, "the fixed words are not 2 and 0");
  call.session(session, session_size);
  call.accept(init_data != nullptr);  // null: the caller's memory was out
  if (sim::recording() && init_data != nullptr) {
    vexa::MutexLock lock(state().mutex);
    state().init_data.assign(static_cast<const char*>(init_data), init_data_size);
  }
  call.requireUnchanged(init_data, init_data_size);
  auto* const system = call.object();
  const bool granted = call.granted();
  if (system != nullptr) {
    sim::answer(system, DrmStep::kGenerateRequest, "session_update_request", ticket, granted, name,
                [system, session, session_size](int with, bool success) {
                  std::string url;
                  {
                    vexa::MutexLock lock(state().mutex);
                    url = state().url;
                  }
                  const sim::GuardedBuffer request(success ? sim::kRequest : "");
                  const sim::GuardedBuffer lent_url(success ? url : "");
                  const auto& to = system->receiver;
                  to.callbacks.session_update_request(
                      to.user_data, with, statusOf(success), VEXA_DRM_SESSION_REQUEST_LICENSE,
                      session, session_size, request.as(), request.size(), lent_url.as(), success);
                });
  }
  return call.outcome();
}

int vexa_drm_request_key_from_server(VexaDrmSystemHandle drm_system, int ticket, const char* url,
                                     const void* request, int request_size) {
  DrmCall call(__func__, drm_system, [&] {
    return text("%d, %s, %s", ticket, quoted(url).c_str(),
                sim::sized(request, sim::sizeOf(request_size)).c_str());
  });
  call.require(url != nullptr && request != nullptr && request_size > 0,
               "no address or no request");
  call.requireUnchanged(request, sim::sizeOf(request_size));
  auto* const system = call.object();
  if (call.granted()) {
    std::string response;
    {
      vexa::MutexLock lock(state().mutex);
      response = state().response;
    }
    sim::answer(system, DrmStep::kRequestKey, "server_response", ticket, true,
                text("%zu bytes", response.size()), [system, response](int with, bool success) {
                  const sim::GuardedBuffer lent(success ? response : "");
                  const auto& to = system->receiver;
                  to.callbacks.server_response(to.user_data, with, statusOf(success),
                                               success ? lent.as() : nullptr, lent.size(), success);
                });
  }
  return call.outcome();
}

int vexa_drm_update_session(VexaDrmSystemHandle drm_system, int ticket, const void* response,
                            int response_size, const void* session, int session_size) {
  const std::string name = sim::sessionName(session);
  DrmCall call(__func__, drm_system, [&] {
    return text("%d, %s, %s", ticket, sim::sized(response, sim::sizeOf(response_size)).c_str(),
                name.c_str());
  });
  call.require(response != nullptr && response_size > 0, "no response");
  call.session(session, session_size);
  call.requireUnchanged(response, sim::sizeOf(response_size));
  auto* const system = call.object();
  const bool granted = call.granted();
  if (system != nullptr) {
    sim::answer(system, DrmStep::kUpdateSession, "session_update", ticket, granted, name,
                [system, session, session_size](int with, bool success) {
                  const auto& to = system->receiver;
                  to.callbacks.session_update(to.user_data, with, statusOf(success), session,
                                              session_size, success);
                });
  }
  return call.outcome();
}

}  // extern "C"
