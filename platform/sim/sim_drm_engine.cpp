#include <cstring>

#include "platform/sim/sim_drm_state.h"
#include "platform/sim/sim_guarded_buffer.h"

namespace {

using sim::DrmStep;
using sim::quoted;
using sim::text;
using sim::drm::answer;
using sim::drm::DrmSystem;
using sim::drm::Session;
using sim::drm::state;

constexpr char kRequest[] = "<request/>";

// A session as the transcript shows it. The id itself is not read: it may be ending.
std::string sessionName(const void* id) {
  const Session* const session = state().sessions.find(id);
  return id == nullptr ? "null" : session != nullptr ? session->name() : "ended session";
}

std::string sized(const void* bytes, std::size_t size) {
  return bytes == nullptr ? text("null, %zu", size)
                          : text("%zu bytes %08x", size, sim::checksum(bytes, size));
}

std::size_t sizeOf(int size) { return size > 0 ? static_cast<std::size_t>(size) : 0; }

class DrmCall : public sim::ObjectCall<DrmSystem> {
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
    const uint32_t before = sim::checksum(bytes, size);
    sim::takeDelay(function_);
    require(before == sim::checksum(bytes, size), "bytes changed during the call");
  }

 private:
  const char* const function_;
};

VexaDrmStatus_e statusOf(bool success) {
  return success ? VEXA_DRM_STATUS_OK : VEXA_DRM_STATUS_FAILED;
}

void endSession(Session* session) {
  if (state().sessions.remove(session)) {
    memset(session->id, sim::kPoison, sizeof(session->id));
  }
}

}  // namespace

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
    sim::drm::forgetWaiting(call.object());
    call.object()->dispatcher->end();
    for (Session* session : state().sessions.living()) {
      if (session->owner == call.object()) {
        endSession(session);
      }
    }
  }
  return call.result();
}

int vexa_drm_create_session(VexaDrmSystemHandle drm_system, int zero, const void* session_or_null) {
  DrmCall call(__func__, drm_system,
               [=] { return text("%d, %s", zero, sessionName(session_or_null).c_str()); });
  call.require(zero == 0, "second argument is not 0");
  auto* const system = call.object();
  if (!call.granted()) {
    return call.result();
  }
  answer(system, DrmStep::kCreateSession, "session_created", state().session_ticket, true, "-",
         [system](int ticket, bool success) {
           Session* const session = success ? state().sessions.add() : nullptr;
           if (session != nullptr) {
             session->owner = system;
           }
           const auto& to = system->receiver;
           to.callbacks.session_created(to.user_data, ticket, statusOf(session != nullptr), session,
                                        session != nullptr ? session->size : 0, session != nullptr);
         });
  return call.result();
}

int vexa_drm_close_session(VexaDrmSystemHandle drm_system, int zero, const void* session,
                           int session_size) {
  const std::string name = sessionName(session);
  DrmCall call(__func__, drm_system, [&] { return text("%d, %s", zero, name.c_str()); });
  call.require(zero == 0, "second argument is not 0");
  Session* const found = call.session(session, session_size);
  auto* const system = call.object();
  if (!call.granted()) {
    return call.result();
  }
  answer(system, DrmStep::kCloseSession, "session_close", 0, true, name,
         [system, name](int ticket, bool success) {
           const sim::GuardedBuffer id(name);
           const auto& to = system->receiver;
           to.callbacks.session_close(to.user_data, ticket, VEXA_DRM_STATUS_OK, id.as(), id.size(),
                                      success);
         });
  endSession(found);
  return call.result();
}

int vexa_drm_generate_request(VexaDrmSystemHandle drm_system, int ticket, const void* session,
                              int session_size, const char* init_data_type, int two,
                              const void* init_data, unsigned int init_data_size, int zero) {
  const std::string name = sessionName(session);
  DrmCall call(__func__, drm_system, [&] {
    return text("%d, %s, %s, %d, %s, %d", ticket, name.c_str(), quoted(init_data_type).c_str(), two,
                sized(init_data, init_data_size).c_str(), zero);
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
    answer(system, DrmStep::kGenerateRequest, "session_update_request", ticket, granted, name,
           [system, session, session_size](int with, bool success) {
             std::string url;
             {
               vexa::MutexLock lock(state().mutex);
               url = state().url;
             }
             const sim::GuardedBuffer request(success ? kRequest : "");
             const sim::GuardedBuffer lent_url(success ? url : "");
             const auto& to = system->receiver;
             to.callbacks.session_update_request(
                 to.user_data, with, statusOf(success), VEXA_DRM_SESSION_REQUEST_LICENSE, session,
                 session_size, request.as(), request.size(), lent_url.as(), success);
           });
  }
  return call.outcome();
}

int vexa_drm_request_key_from_server(VexaDrmSystemHandle drm_system, int ticket, const char* url,
                                     const void* request, int request_size) {
  DrmCall call(__func__, drm_system, [&] {
    return text("%d, %s, %s", ticket, quoted(url).c_str(),
                sized(request, sizeOf(request_size)).c_str());
  });
  call.require(url != nullptr && request != nullptr && request_size > 0,
               "no address or no request");
  call.requireUnchanged(request, sizeOf(request_size));
  auto* const system = call.object();
  if (call.granted()) {
    std::string response;
    {
      vexa::MutexLock lock(state().mutex);
      response = state().response;
    }
    answer(system, DrmStep::kRequestKey, "server_response", ticket, true,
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
  const std::string name = sessionName(session);
  DrmCall call(__func__, drm_system, [&] {
    return text("%d, %s, %s", ticket, sized(response, sizeOf(response_size)).c_str(), name.c_str());
  });
  call.require(response != nullptr && response_size > 0, "no response");
  call.session(session, session_size);
  call.requireUnchanged(response, sizeOf(response_size));
  auto* const system = call.object();
  const bool granted = call.granted();
  if (system != nullptr) {
    answer(system, DrmStep::kUpdateSession, "session_update", ticket, granted, name,
           [system, session, session_size](int with, bool success) {
             const auto& to = system->receiver;
             to.callbacks.session_update(to.user_data, with, statusOf(success), session,
                                         session_size, success);
           });
  }
  return call.outcome();
}

}  // extern "C"
