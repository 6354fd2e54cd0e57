// The DRM agent: the page's messages, the engine's sessions, and the queue between them.
#ifndef VMP_DRM_VMP_DRM_AGENT_IMPL_H_
#define VMP_DRM_VMP_DRM_AGENT_IMPL_H_

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "interface/drm_agent.h"
#include "vexa_drm_engine.h"
#include "vmp/drm/playready_message.h"
#include "vmp/drm/result_ids.h"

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
// What they share beside the queue is atomic, and bytes that the engine is given are held by
// reference until the call is over: `Destroy` and a second acquisition free nothing in use.
class VmpDrmAgent final : public IVmpDrmAgent {
 public:
  VmpDrmAgent();
  ~VmpDrmAgent() override;  // must not run on the agent's own worker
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

  void QueueAction(std::unique_ptr<DrmAgentAction> action);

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
    const void* id;
    int size;
  };
  using SharedSession = std::shared_ptr<const Session>;

  // The box for the engine. Null bytes with a size: memory was out, and the engine is to say so.
  struct InitData {
    std::unique_ptr<unsigned char[]> bytes;
    uint32_t size;
  };
  using SharedInitData = std::shared_ptr<const InitData>;
  using SharedText = std::shared_ptr<const std::string>;

  // Holds the queue's mutex, unless the calling thread is the worker, which holds it already while
  // a listener calls back from inside a result.
  class QueueLock;
  class QueueRelease;

  void StartActionThread();
  static void* ActionThread(void* agent);
  void ProcessAction();
  void dispatch(const DrmAgentAction& action);
  void purgeQueue();
  void queueError(int32_t msg_id, int32_t error_code);

  DrmMessageInfo ParseDrmMessage(const std::string& msg);
  void dispatchMessage(int32_t msg_id, DrmMessageInfo info);
  void GenerateInitData(const std::string& header);
  void acquireLicence(int32_t msg_id, const std::string& header);
  void generateRequest(const SharedSession& session);
  void setCurrentSession(const void* id, int size);

  void HandleDrmError(int msgId, int errorCode);
  void HandleLicenseQuery(bool flag);
  void HandleSetLaUrl(const std::string& laUrl);
  void HandleSetCustomData(const std::string& customData);
  void HandleServerResponse(int ticket, const SharedText& response);
  void HandleSessionUpdateSuccess(int ticket);
  void ParseCustomData(const std::string& response);
  void deliverNext(const std::string& document);
  bool isCurrent(int msg_id, const char* function = __builtin_FUNCTION());
  bool takeOrNote(int msg_id, ResultIds::Taken* taken, const char* function = __builtin_FUNCTION());
  void noteStale(const char* function);

  // The queue's mutex guards what stands in this group.
  std::mutex queue_mutex_;
  std::condition_variable queue_condition_;
  std::deque<std::unique_ptr<DrmAgentAction>> queue_;
  int32_t running_ = 1;
  bool worker_out_ = true;  // no worker, or one that has nothing left to do with this object

  std::atomic<IVmpDrmAgentListener*> listener_{nullptr};  // borrowed from the browser
  std::atomic<VexaDrmSystemHandle> drm_system_{nullptr};
  ResultIds ids_;
  std::atomic<bool> licence_acquired_{false};

  // Replaced as a whole, by std::atomic_store; readers keep what they have loaded.
  SharedSession session_;
  SharedInitData init_data_;
  SharedText server_response_;
  SharedText la_url_;
  SharedText custom_data_;
  SharedText server_custom_data_;  // of the last server answer that had any
};

// The engine's callback table for an agent as user data.
VexaDrmCallbacks drmCallbacks();

}  // namespace vexa

#endif  // VMP_DRM_VMP_DRM_AGENT_IMPL_H_
