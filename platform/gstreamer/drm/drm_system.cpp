#include "platform/gstreamer/drm/drm_system.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/gstreamer/drm/drm_initiator.h"

namespace vexa_gst {

namespace {

// The types of initialisation data that are a `pssh` box.
bool isBoxType(const char* type) {
  return type != nullptr && (std::strcmp(type, "video/mp4") == 0 ||
                             std::strcmp(type, "audio/mp4") == 0 || std::strcmp(type, "cenc") == 0);
}

VexaDrmStatus_e statusOf(bool success) {
  return success ? VEXA_DRM_STATUS_OK : VEXA_DRM_STATUS_FAILED;
}

// A copy of bytes of the caller's; empty when there are none.
std::string copyOf(const void* bytes, size_t size) {
  return bytes == nullptr ? std::string() : std::string(static_cast<const char*>(bytes), size);
}

}  // namespace

Registry<DrmSystem>& drmSystems() {
  static auto& registry = *new Registry<DrmSystem>;
  return registry;
}

std::shared_ptr<DrmSystem> DrmSystem::create(void* user_data, const VexaDrmCallbacks& callbacks) {
  std::unique_ptr<LicenceClient> client = LicenceClient::create();
  if (client == nullptr) {
    return nullptr;
  }
  std::shared_ptr<DrmSystem> system(new DrmSystem(user_data, callbacks, std::move(client)));
  try {
    system->thread_ = std::thread([system] { system->run(); });
  } catch (const std::system_error&) {
    return nullptr;
  }
  return system;
}

DrmSystem::DrmSystem(void* user_data, const VexaDrmCallbacks& callbacks,
                     std::unique_ptr<LicenceClient> client)
    : user_data_(user_data), callbacks_(callbacks), client_(std::move(client)) {}

DrmSystem::~DrmSystem() = default;

void DrmSystem::shutdown() {
  std::deque<Task> discarded;
  std::vector<SharedSession> ended;
  {
    vexa::MutexLock lock(mutex_);
    is_stopped_ = true;
    discarded.swap(tasks_);
    ended.swap(sessions_);
  }
  client_->wake();
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
  // A decryptor must not find what a licence of this system has brought, whoever still holds it.
  for (const SharedSession& session : ended) {
    KeyStore::instance().removeAllOf(session.get());
  }
}

bool DrmSystem::post(Task task) {
  {
    vexa::MutexLock lock(mutex_);
    if (is_stopped_) {
      return false;
    }
    tasks_.push_back(std::move(task));
  }
  client_->wake();
  return true;
}

bool DrmSystem::takeTask(Task* task) {
  vexa::MutexLock lock(mutex_);
  if (tasks_.empty()) {
    return false;
  }
  *task = std::move(tasks_.front());
  tasks_.pop_front();
  return true;
}

void DrmSystem::run() {
  while (!is_stopped_) {
    Task task;
    while (!is_stopped_ && takeTask(&task)) {
      task();
    }
    task = nullptr;
    if (is_stopped_) {
      return;
    }
    for (const LicenceClient::Answer& answer : client_->wait()) {
      if (is_stopped_) {
        return;
      }
      callbacks_.server_response(user_data_, answer.ticket, statusOf(answer.success),
                                 answer.body.data(), static_cast<int>(answer.body.size()),
                                 answer.success);
    }
  }
}

DrmSystem::SharedSession DrmSystem::find(const void* id, int size) {
  if (id == nullptr || size <= 0) {
    return nullptr;
  }
  vexa::MutexLock lock(mutex_);
  for (const SharedSession& session : sessions_) {
    if (session->idSize() == size && std::memcmp(session->id.data(), id, session->id.size()) == 0) {
      return session;
    }
  }
  return nullptr;
}

bool DrmSystem::hasSession(const void* session, int session_size) {
  return find(session, session_size) != nullptr;
}

bool DrmSystem::createSession() {
  SharedSession session;
  {
    vexa::MutexLock lock(mutex_);
    if (is_stopped_) {
      return false;
    }
    session = std::make_shared<Session>("vexa-session-" + std::to_string(++session_count_));
    sessions_.push_back(session);
  }
  return post([this, session] {
    if (session->is_closed) {
      return;
    }
    callbacks_.session_created(user_data_, 0, VEXA_DRM_STATUS_OK, session->id.data(),
                               session->idSize(), true);
  });
}

bool DrmSystem::closeSession(const void* session_id, int session_size) {
  const SharedSession session = find(session_id, session_size);
  if (session == nullptr) {
    return false;
  }
  {
    vexa::MutexLock lock(mutex_);
    session->is_closed = true;
    sessions_.erase(std::remove(sessions_.begin(), sessions_.end(), session), sessions_.end());
  }
  KeyStore::instance().removeAllOf(session.get());
  return post([this, session] {
    callbacks_.session_close(user_data_, 0, VEXA_DRM_STATUS_OK, session->id.data(),
                             session->idSize(), true);
  });
}

bool DrmSystem::generateRequest(int ticket, const void* session_id, int session_size,
                                const char* init_data_type, const void* init_data,
                                unsigned init_data_size) {
  const SharedSession session = find(session_id, session_size);
  if (session == nullptr || !isBoxType(init_data_type) || init_data == nullptr) {
    return post([this, ticket, session] { refuseRequest(ticket, session); });
  }
  return post([this, ticket, session, box = copyOf(init_data, init_data_size)] {
    reportRequest(ticket, session, box);
  });
}

void DrmSystem::reportRequest(int ticket, const SharedSession& session,
                              const std::string& init_data) {
  const auto object = playReadyObjectOfBoxes(init_data);
  const auto header = object ? readPlayReadyObject(*object) : std::nullopt;
  if (!header || session->is_closed) {
    refuseRequest(ticket, session);
    return;
  }
  const DrmInitiator initiator = drmInitiator();
  const std::string& url = initiator.la_url.empty() ? header->la_url : initiator.la_url;
  if (url.empty()) {
    refuseRequest(ticket, session);
    return;
  }
  session->wanted = header->keys;
  const std::string request = licenceRequest(*header, initiator.custom_data);
  callbacks_.session_update_request(
      user_data_, ticket, VEXA_DRM_STATUS_OK, VEXA_DRM_SESSION_REQUEST_LICENSE, session->id.data(),
      session->idSize(), request.data(), static_cast<int>(request.size()), url.c_str(), true);
}

void DrmSystem::refuseRequest(int ticket, const SharedSession& session) {
  callbacks_.session_update_request(user_data_, ticket, VEXA_DRM_STATUS_FAILED,
                                    VEXA_DRM_SESSION_REQUEST_LICENSE,
                                    session ? session->id.data() : nullptr,
                                    session ? session->idSize() : 0, nullptr, 0, "", false);
}

bool DrmSystem::requestKey(int ticket, const char* url, const void* request, int request_size) {
  if (url == nullptr || url[0] == '\0' || request == nullptr || request_size <= 0) {
    return false;
  }
  return post([this, ticket, to = std::string(url),
               body = copyOf(request, static_cast<size_t>(request_size))] {
    client_->post(ticket, to, body);
  });
}

bool DrmSystem::updateSession(int ticket, const void* response, int response_size,
                              const void* session_id, int session_size) {
  const SharedSession session = find(session_id, session_size);
  const bool has_response = response != nullptr && response_size > 0;
  return post([this, ticket, session,
               answer = has_response ? copyOf(response, static_cast<size_t>(response_size)) : ""] {
    reportUpdate(ticket, session, answer);
  });
}

void DrmSystem::reportUpdate(int ticket, const SharedSession& session,
                             const std::string& response) {
  const bool success = session != nullptr && install(session, response);
  if (session != nullptr) {
    reportKeys(session, success ? VEXA_DRM_KEY_STATUS_USABLE : VEXA_DRM_KEY_STATUS_INTERNAL_ERROR);
  }
  if (is_stopped_) {
    return;
  }
  callbacks_.session_update(user_data_, ticket, statusOf(success),
                            session ? session->id.data() : nullptr, session ? session->idSize() : 0,
                            success);
}

// Takes the answer's keys when they are those of the latest request: each that the header names is
// there, and none contradicts it.
bool DrmSystem::install(const SharedSession& session, const std::string& response) {
  const std::vector<KeyEntry> keys = keysOfAnswer(response);
  const auto fits = [&keys](const KeyDescription& wanted) {
    return std::any_of(keys.begin(), keys.end(), [&wanted](const KeyEntry& entry) {
      return entry.id == wanted.id && matches(wanted, entry.key);
    });
  };
  if (keys.empty() || !std::all_of(session->wanted.begin(), session->wanted.end(), fits)) {
    return false;
  }
  vexa::MutexLock lock(mutex_);
  if (is_stopped_ || session->is_closed) {
    return false;
  }
  KeyStore::instance().put(session.get(), keys);
  return true;
}

void DrmSystem::reportKeys(const SharedSession& session, VexaDrmKeyStatus_e status) {
  if (session->wanted.empty()) {
    return;
  }
  std::vector<VexaDrmKeyID_t> ids;
  for (const KeyDescription& key : session->wanted) {
    VexaDrmKeyID_t id;
    std::copy(key.id.begin(), key.id.end(), std::begin(id.bytes));
    ids.push_back(id);
  }
  const std::vector<VexaDrmKeyStatus_e> statuses(ids.size(), status);
  callbacks_.key_status_changed(user_data_, session->id.data(), session->idSize(),
                                static_cast<int>(ids.size()), ids.data(), statuses.data());
}

}  // namespace vexa_gst
