// The DRM agent: the page's messages, the engine's sessions, and the queue between them.
#ifndef VMP_DRM_VMP_DRM_AGENT_IMPL_H_
#define VMP_DRM_VMP_DRM_AGENT_IMPL_H_

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "base/call_site.h"
#include "base/mutex.h"
#include "interface/drm_agent.h"
#include "vexa_drm_engine.h"
#include "vmp/drm/playready_message.h"
#include "vmp/drm/queue_mutex.h"

namespace vexa {

enum DrmAgentActionType : int32_t {
  DRM_ACTION_ERROR = 0,
  DRM_ACTION_LICENSE_QUERY = 1,
  DRM_ACTION_SET_LA_URL = 2,
  DRM_ACTION_SET_CUSTOM_DATA = 3,
};

// A result that needs no engine, waiting for the worker.
struct DrmAgentAction {
  int32_t type = DRM_ACTION_ERROR;
  int32_t msg_id = 0;               // type 0: the message that the error answers
  int32_t error_code = 0;           // type 0
  bool license_query_flag = false;  // type 1
  std::string la_url;               // type 2
  std::string custom_data;          // type 3
};

// Threads: the browser calls the interface; one worker, detached, serves the queue and delivers
// results with the queue's mutex held; the engine's threads enter through the On... operations.
// What belongs to the messages and the session stands in one `State` under a leaf mutex. Bytes that
// the engine is given are held by reference until the call is over: `Destroy` and a second
// acquisition free nothing in use.
class VmpDrmAgent final : public IVmpDrmAgent {
 public:
  VmpDrmAgent();
  // Must not run on the agent's own worker, nor before a result has returned that calls `Destroy`.
  ~VmpDrmAgent() override;
  VmpDrmAgent(const VmpDrmAgent&) = delete;
  VmpDrmAgent& operator=(const VmpDrmAgent&) = delete;

  void Create() override;
  void Destroy() override;
  void SetListener(IVmpDrmAgentListener* listener) override;
  std::string SendDRMMessage(const std::string& msgType, const std::string& msg,
                             const std::string& drmSystemId) override;
  void* GetDrmSystem() override;
  void GetSessionId(void** sessionId, int* sessionIdSize) override;
  void GetDrmInitiator(std::string& laUrl, std::string& customData) override;

  void QueueAction(std::unique_ptr<DrmAgentAction> action) VEXA_EXCLUDES(queue_mutex_);

  // Returns when the worker has served everything and waits; false: the time is up. For tests.
  // Thread: any but the worker.
  bool waitUntilIdle(std::chrono::milliseconds timeout) VEXA_EXCLUDES(queue_mutex_);

  // Steps of the licence flow, called on the engine's threads. The ticket is the message id.
  void OnSessionCreated(int ticket, VexaDrmStatus_e status, const void* sessionId,
                        int sessionIdSize, bool success);
  void OnSessionUpdateRequest(int ticket, VexaDrmStatus_e status, VexaDrmSessionRequestType_e type,
                              const void* sessionId, int sessionIdSize, const void* request,
                              int requestSize, const char* url, bool success);
  void OnServerResponse(int ticket, VexaDrmStatus_e status, const void* response, int responseSize,
                        bool success);
  void OnSessionUpdated(int ticket, VexaDrmStatus_e status, const void* sessionId,
                        int sessionIdSize, bool success);
  void OnSessionClose(int ticket, VexaDrmStatus_e status, const void* sessionId, int sessionIdSize,
                      bool success);

 private:
  friend class IVmpDrmAgent;

  // The id is borrowed from the engine, which keeps it until the session is closed.
  struct Session {
    const void* id = nullptr;
    int size = 0;

    bool isOpen() const { return id != nullptr && size > 0; }
  };

  // The box for the engine. Null bytes with a size: memory was out, and the engine is to say so.
  struct InitData {
    std::unique_ptr<unsigned char[]> bytes;
    uint32_t size;
  };

  // What `Destroy` forgets as a whole.
  struct State {
    int32_t msg_id = 0;  // of the message in progress; the ticket of every engine request
    bool licence_acquired = false;
    Session session;
    std::shared_ptr<const InitData> init_data;           // of the last acquisition
    std::shared_ptr<const std::string> server_response;  // an engine may read it after the call
    std::string la_url;
    std::string custom_data;
    std::string server_custom_data;  // of the last server response that had any
  };

  void StartActionThread();
  static void* ActionThread(void* agent);
  void ProcessAction();
  void dispatch(const DrmAgentAction& action) VEXA_REQUIRES(queue_mutex_);
  void queueError(int32_t error_code);

  DrmMessageInfo ParseDrmMessage(const std::string& msg);
  void dispatchMessage(DrmMessageInfo info, CallSite site = CallSite::here());
  void GenerateInitData(const std::string& header);
  void acquireLicence(const std::string& header, CallSite site);
  void generateRequest(const Session& session);

  void HandleDrmError(int msgId, int errorCode);
  void HandleLicenseQuery(bool flag);
  void HandleSetLaUrl(const std::string& laUrl);
  void HandleSetCustomData(const std::string& customData);
  void HandleServerResponse(int ticket, const std::string& response);
  void HandleSessionUpdateSuccess(int ticket);
  void ParseCustomData(const std::string& response);
  void deliverNext(const std::string& document);
  bool isCurrent(int msg_id, CallSite site = CallSite::here());
  int32_t currentId() const VEXA_EXCLUDES(state_mutex_);
  void advanceId() VEXA_EXCLUDES(state_mutex_);
  bool hasLicence() const VEXA_EXCLUDES(state_mutex_);

  QueueMutex queue_mutex_;
  std::deque<std::unique_ptr<DrmAgentAction>> queue_ VEXA_GUARDED_BY(queue_mutex_);
  int32_t running_ VEXA_GUARDED_BY(queue_mutex_) = 1;
  bool worker_idle_ VEXA_GUARDED_BY(queue_mutex_) = false;  // waits, with an empty queue
  // No worker, or one that has nothing left to do with this object.
  bool worker_exited_ VEXA_GUARDED_BY(queue_mutex_) = true;

  std::atomic<IVmpDrmAgentListener*> listener_{nullptr};  // borrowed from the browser
  std::atomic<VexaDrmSystemHandle> drm_system_{nullptr};

  // A leaf: held for a few assignments, never while engine, listener or log are called.
  mutable Mutex state_mutex_ VEXA_ACQUIRED_AFTER(queue_mutex_);
  State state_ VEXA_GUARDED_BY(state_mutex_);
};

// The engine's callback table for an agent as user data.
VexaDrmCallbacks drmCallbacks();

}  // namespace vexa

#endif  // VMP_DRM_VMP_DRM_AGENT_IMPL_H_
