// One DRM system: its sessions, its licence requests and the thread that reports.
#ifndef PLATFORM_GSTREAMER_DRM_DRM_SYSTEM_H_
#define PLATFORM_GSTREAMER_DRM_DRM_SYSTEM_H_

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "platform/gstreamer/base/registry.h"
#include "platform/gstreamer/drm/drm_licence_client.h"
#include "platform/gstreamer/drm/drm_playready.h"
#include "vexa_drm_engine.h"

namespace vexa_gst {

// Threads:
//   callers  every public operation; takes a copy of what it is given, queues a task and returns
//   system   tasks and answers of licence servers, one at a time, and all callbacks. Callbacks are
//            called without a lock: the library answers most of them with the next operation
class DrmSystem : public std::enable_shared_from_this<DrmSystem> {
 public:
  // Null when the system's thread or its client cannot be made.
  static std::shared_ptr<DrmSystem> create(void* user_data, const VexaDrmCallbacks& callbacks);

  DrmSystem(const DrmSystem&) = delete;
  DrmSystem& operator=(const DrmSystem&) = delete;
  ~DrmSystem();

  // Ends the sessions and forgets their keys. No callback begins after this has returned; one in
  // progress is waited for, unless this is called from inside it. Once, before the end.
  void shutdown();

  // The operations of the engine contract; true is success.
  bool createSession();
  bool closeSession(const void* session, int session_size);
  bool generateRequest(int ticket, const void* session, int session_size,
                       const char* init_data_type, const void* init_data, unsigned init_data_size);
  bool requestKey(int ticket, const char* url, const void* request, int request_size);
  bool hasSession(const void* session, int session_size);
  bool updateSession(int ticket, const void* response, int response_size, const void* session,
                     int session_size);

 private:
  // The id's bytes stay valid until the session is closed and its last callback has returned.
  struct Session {
    explicit Session(std::string session_id) : id(std::move(session_id)) {}
    ~Session() { KeyStore::instance().removeAllOf(this); }

    int idSize() const { return static_cast<int>(id.size()); }

    const std::string id;
    std::atomic<bool> is_closed{false};
    std::vector<KeyDescription> wanted;  // of the latest request; on the system's thread
  };
  using SharedSession = std::shared_ptr<Session>;
  using Task = std::function<void()>;

  DrmSystem(void* user_data, const VexaDrmCallbacks& callbacks,
            std::unique_ptr<LicenceClient> client);

  bool post(Task task);
  void run();
  bool takeTask(Task* task);
  SharedSession find(const void* id, int size);

  void reportRequest(int ticket, const SharedSession& session, const std::string& init_data);
  void refuseRequest(int ticket, const SharedSession& session);
  void reportUpdate(int ticket, const SharedSession& session, const std::string& response);
  void reportKeys(const SharedSession& session, VexaDrmKeyStatus_e status);
  bool install(const SharedSession& session, const std::string& response);

  void* const user_data_;
  const VexaDrmCallbacks callbacks_;
  const std::unique_ptr<LicenceClient> client_;
  std::thread thread_;
  std::atomic<bool> is_stopped_{false};

  vexa::Mutex mutex_;
  std::deque<Task> tasks_ VEXA_GUARDED_BY(mutex_);
  std::vector<SharedSession> sessions_ VEXA_GUARDED_BY(mutex_);
  unsigned session_count_ VEXA_GUARDED_BY(mutex_) = 0;  // ever made
};

// The systems of the process. Never destroyed: a system's thread may outlive the end of `main`.
Registry<DrmSystem>& drmSystems();

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_DRM_DRM_SYSTEM_H_
