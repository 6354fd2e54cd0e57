#include "vmp/drm/vmp_drm_agent_impl.h"

#include <libxml/parser.h>

#include "log/browser_log.h"

namespace vexa {
namespace {

constexpr char kKeySystem[] = "com.microsoft.playready";

// The agent whose worker the calling thread is.
thread_local const VmpDrmAgent* worker_of = nullptr;

uintptr_t numberOf(VexaDrmSystemHandle handle) { return reinterpret_cast<uintptr_t>(handle); }

std::string textOf(const std::shared_ptr<const std::string>& text) {
  return text != nullptr ? *text : std::string();
}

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

class VmpDrmAgent::QueueLock {
 public:
  explicit QueueLock(VmpDrmAgent* agent) : lock_(agent->queue_mutex_, std::defer_lock) {
    if (worker_of != agent) {
      lock_.lock();
    }
  }

 private:
  std::unique_lock<std::mutex> lock_;
};

// The other way round: a worker that ends the engine's system from inside a result waits for engine
// callbacks, and those may be waiting for the queue.
class VmpDrmAgent::QueueRelease {
 public:
  explicit QueueRelease(VmpDrmAgent* agent) : agent_(worker_of == agent ? agent : nullptr) {
    if (agent_ != nullptr) {
      agent_->queue_mutex_.unlock();
    }
  }
  ~QueueRelease() {
    if (agent_ != nullptr) {
      agent_->queue_mutex_.lock();
    }
  }
  QueueRelease(const QueueRelease&) = delete;
  QueueRelease& operator=(const QueueRelease&) = delete;

 private:
  VmpDrmAgent* const agent_;
};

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
    std::unique_lock<std::mutex> lock(queue_mutex_);
    queue_.clear();
    running_ = 0;
    queue_condition_.notify_one();
    // The worker is detached and cannot be joined: it says under the mutex when it is out.
    queue_condition_.wait(lock, [this] { return worker_out_; });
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
  purgeQueue();
  const VexaDrmSystemHandle drm_system = drm_system_.load();
  if (drm_system != nullptr) {
    const SharedSession session = std::atomic_load(&session_);
    if (session != nullptr && session->id != nullptr && session->size > 0) {
      vexa_drm_close_session(drm_system, 0, session->id, session->size);
      std::atomic_store(&session_, SharedSession());
    }
    {
      const QueueRelease release(this);
      vexa_drm_destroy_drm_system(drm_system);
    }
    drm_system_.store(nullptr);
  }
  std::atomic_store(&session_, SharedSession());  // one without an engine is as good as none
  listener_.store(nullptr);
  ids_.reset();
  std::atomic_store(&init_data_, SharedInitData());
  for (SharedText* text : {&server_response_, &la_url_, &custom_data_, &server_custom_data_}) {
    std::atomic_store(text, SharedText());
  }
  licence_acquired_.store(false);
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
  const SharedSession session = std::atomic_load(&session_);
  if (sessionId != nullptr) {
    *sessionId = session != nullptr ? const_cast<void*>(session->id) : nullptr;
  }
  if (sessionIdSize != nullptr) {
    *sessionIdSize = session != nullptr ? session->size : 0;
  }
}

void VmpDrmAgent::GetDrmInitiator(std::string& laUrl, std::string& customData) {
  BLOG_SCOPE(this, "enter.");
  laUrl = textOf(std::atomic_load(&la_url_));
  customData = textOf(std::atomic_load(&custom_data_));
}

// --- The queue and its worker ---

void VmpDrmAgent::QueueAction(std::unique_ptr<DrmAgentAction> action) {
  if (action == nullptr) {
    return;
  }
  const QueueLock lock(this);
  queue_.push_back(std::move(action));
  queue_condition_.notify_one();
}

void VmpDrmAgent::queueError(int32_t msg_id, int32_t error_code) {
  auto action = std::make_unique<DrmAgentAction>();
  action->type = DRM_ACTION_ERROR;
  action->msg_id = msg_id;
  action->error_code = error_code;
  QueueAction(std::move(action));
}

void VmpDrmAgent::purgeQueue() {
  const QueueLock lock(this);
  queue_.clear();
}

void VmpDrmAgent::StartActionThread() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  worker_out_ = false;  // no other thread knows the agent yet
  pthread_t thread = {};
  if (pthread_create(&thread, &attributes, &ActionThread, this) != 0) {
    worker_out_ = true;
  }
  pthread_attr_destroy(&attributes);
}

void* VmpDrmAgent::ActionThread(void* agent) {
  if (agent != nullptr) {
    static_cast<VmpDrmAgent*>(agent)->ProcessAction();
  }
  return nullptr;
}

// The mutex is held from the first line to the last, but for the wait: handlers deliver under it.
void VmpDrmAgent::ProcessAction() {
  std::unique_lock<std::mutex> lock(queue_mutex_);
  worker_of = this;
  while (running_ != 0) {
    while (!queue_.empty()) {
      const std::unique_ptr<DrmAgentAction> action = std::move(queue_.front());
      queue_.pop_front();
      dispatch(*action);
    }
    if (running_ == 0) {
      break;
    }
    queue_condition_.wait(lock);
  }
  worker_of = nullptr;
  worker_out_ = true;
  queue_condition_.notify_all();  // nothing of the object is touched behind the unlock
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
      BLOG_FAILURE_IN("ProcessAction", this, "Unknown action type");
  }
}

}  // namespace vexa
