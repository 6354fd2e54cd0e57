#include "vmp/drm/vmp_drm_agent_impl.h"

#include <libxml/parser.h>
#include <pthread.h>

#include "log/browser_log.h"

namespace vexa {
namespace {

constexpr char kKeySystem[] = "com.microsoft.playready";

uintptr_t numberOf(VexaDrmSystemHandle handle) { return reinterpret_cast<uintptr_t>(handle); }

}  // namespace

IVmpDrmAgent* IVmpDrmAgent::instance_ = nullptr;

IVmpDrmAgent* IVmpDrmAgent::GetInstance() {
  // The first call makes the agent; calls from other threads wait for it.
  static const bool made = (instance_ = new VmpDrmAgent()) != nullptr;
  static_cast<void>(made);
  BLOG_INFO(static_cast<void*>(instance_), "GetInstance", " ### ", static_cast<void*>(instance_));
  return instance_;
}

void* IVmpDrmAgent::GetDrmSystem() {
  auto* const agent = dynamic_cast<VmpDrmAgent*>(this);
  return agent != nullptr ? agent->drm_system_.load() : nullptr;
}

VmpDrmAgent::VmpDrmAgent() {
  BLOG_INFO(this, "VmpDrmAgent");
  xmlInitParser();  // before two threads can parse at once
  StartActionThread();
  if (vexa_drm_init() != 0) {
    BLOG_FAILURE(this, "init vmp drm module error");
  }
}

VmpDrmAgent::~VmpDrmAgent() {
  BLOG_INFO(this, "~VmpDrmAgent");
  {
    const QueueLock lock(queue_mutex_);
    queue_.clear();  // no result any more: the listener may have ended before the agent
    running_ = 0;
    queue_mutex_.notifyAll();
    // The worker is detached and cannot be joined: it reports its exit under the mutex.
    while (!worker_exited_) {
      queue_mutex_.wait();
    }
  }
  const VexaDrmSystemHandle drm_system = drm_system_.exchange(nullptr);
  if (drm_system != nullptr) {
    vexa_drm_destroy_drm_system(drm_system);
  }
}

void VmpDrmAgent::Create() {
  BLOG_SCOPE(this, "enter.");
  BLOG_INFO(this, "Create");
  const VexaDrmSystemHandle existing = drm_system_.load();
  if (existing != nullptr) {
    BLOG_INFO(this, "drm system already exist: 0x", std::hex, numberOf(existing));
    return;
  }
  VexaDrmSystemHandle drm_system = nullptr;
  if (vexa_drm_create_drm_system(kKeySystem, this, drmCallbacks(), &drm_system) != 0) {
    BLOG_FAILURE(this, "create drm system error");
    return;
  }
  drm_system_.store(drm_system);
  BLOG_INFO(this, "drm system created: 0x", std::hex, numberOf(drm_system));
}

void VmpDrmAgent::Destroy() {
  BLOG_SCOPE(this, "enter.");
  BLOG_INFO(this, "Destroy");
  {
    const QueueLock lock(queue_mutex_);
    queue_.clear();
  }
  const VexaDrmSystemHandle drm_system = drm_system_.load();
  if (drm_system != nullptr) {
    Session session;
    {
      const MutexLock lock(state_mutex_);
      session = state_.session;
    }
    if (session.isOpen()) {
      vexa_drm_close_session(drm_system, 0, session.id, session.size);
      const MutexLock lock(state_mutex_);
      state_.session = {};
    }
    queue_mutex_.withoutWorkersHold([=] { vexa_drm_destroy_drm_system(drm_system); });
    drm_system_.store(nullptr);
  }
  listener_.store(nullptr);
  {
    // Messages may have come from inside results since the queue was emptied. What the worker has
    // begun ends before the listener may, and before ids start again; nothing of the rest is kept.
    const QueueLock lock(queue_mutex_);
    queue_.clear();
  }
  State forgotten;  // freed without the mutex
  const MutexLock lock(state_mutex_);
  std::swap(state_, forgotten);
}

void VmpDrmAgent::SetListener(IVmpDrmAgentListener* listener) {
  BLOG_SCOPE(this, "enter.");
  listener_.store(listener);
}

void* VmpDrmAgent::GetDrmSystem() {
  BLOG_SCOPE(this, "enter.");
  return drm_system_.load();
}

void VmpDrmAgent::GetSessionId(void** sessionId, int* sessionIdSize) {
  BLOG_SCOPE(this, "enter.");
  const MutexLock lock(state_mutex_);
  if (sessionId != nullptr) {
    *sessionId = const_cast<void*>(state_.session.id);
  }
  if (sessionIdSize != nullptr) {
    *sessionIdSize = state_.session.size;
  }
}

void VmpDrmAgent::GetDrmInitiator(std::string& laUrl, std::string& customData) {
  BLOG_SCOPE(this, "enter.");
  const MutexLock lock(state_mutex_);
  laUrl = state_.la_url;
  customData = state_.custom_data;
}

// --- The queue and its worker ---

void VmpDrmAgent::QueueAction(std::unique_ptr<DrmAgentAction> action) {
  if (action == nullptr) {
    return;
  }
  const QueueLock lock(queue_mutex_);
  queue_.push_back(std::move(action));
  worker_idle_ = false;
  queue_mutex_.notifyAll();
}

bool VmpDrmAgent::waitUntilIdle(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const QueueLock lock(queue_mutex_);
  while (!worker_idle_) {
    if (!queue_mutex_.waitUntil(deadline)) {
      return worker_idle_;
    }
  }
  return true;
}

// The message may have been overtaken by another result since it came in: the error answers the one
// that is current now.
void VmpDrmAgent::queueError(int32_t error_code) {
  auto action = std::make_unique<DrmAgentAction>();
  action->type = DRM_ACTION_ERROR;
  action->msg_id = currentId();
  action->error_code = error_code;
  QueueAction(std::move(action));
}

void VmpDrmAgent::StartActionThread() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  {
    const QueueLock lock(queue_mutex_);
    worker_exited_ = false;
  }
  pthread_t thread = {};
  if (pthread_create(&thread, &attributes, &ActionThread, this) != 0) {
    const QueueLock lock(queue_mutex_);
    worker_exited_ = true;
  }
  pthread_attr_destroy(&attributes);
}

void* VmpDrmAgent::ActionThread(void* agent) {
  static_cast<VmpDrmAgent*>(agent)->ProcessAction();
  return nullptr;
}

// The mutex is held from the first line to the last, but for the wait: handlers deliver under it.
void VmpDrmAgent::ProcessAction() {
  queue_mutex_.lockAsWorker();
  while (running_ != 0) {
    while (!queue_.empty()) {
      const std::unique_ptr<DrmAgentAction> action = std::move(queue_.front());
      queue_.pop_front();
      dispatch(*action);
    }
    if (running_ == 0) {  // the agent's end may have come while an action was served
      break;
    }
    worker_idle_ = true;
    queue_mutex_.notifyAll();
    queue_mutex_.wait();
  }
  worker_exited_ = true;
  queue_mutex_.notifyAll();
  queue_mutex_.unlockAsWorker();  // nothing of the object is touched after the unlock
}

void VmpDrmAgent::dispatch(const DrmAgentAction& action) {
  switch (action.type) {
    case DRM_ACTION_ERROR:
      HandleDrmError(action.msg_id, action.error_code);
      break;
    case DRM_ACTION_LICENSE_QUERY:
      HandleLicenseQuery(action.license_query_flag);
      break;
    case DRM_ACTION_SET_LA_URL:
      HandleSetLaUrl(action.la_url);
      break;
    case DRM_ACTION_SET_CUSTOM_DATA:
      HandleSetCustomData(action.custom_data);
      break;
    default:
      BLOG_FAILURE_AT((CallSite{__FILE__, "ProcessAction", __LINE__}), this, "Unknown action type");
  }
}

}  // namespace vexa
