// One DRM system and its sessions, as the library drives them.
#ifndef APPS_PLATFORM_CHECK_DRM_CLIENT_H_
#define APPS_PLATFORM_CHECK_DRM_CLIENT_H_

#include <mutex>
#include <string>

#include "apps/platform_check/harness.h"
#include "vexa_drm_engine.h"

namespace check {

// The table that brings a system's callbacks to the `DrmClient::Receiver` in `user_data`.
VexaDrmCallbacks drmCallbacks();

// A `pssh` box that asks for one key, as the library makes it.
std::string initData();

// What goes wrong here ends the rule; a platform without the key system makes the rule not
// applicable.
class DrmClient {
 public:
  struct Session {
    const void* id = nullptr;
    int size = 0;
  };

  // What callbacks reach.
  struct Receiver {
    Reports reports;
    std::mutex mutex;
    Session session;  // the latest
  };

  explicit DrmClient(const Options& options,
                     std::function<void(const Report&)> on_report = nullptr);

  VexaDrmSystemHandle system() const { return system_; }
  Reports& reports() const { return receiver_.reports; }

  // Returns when the session exists.
  Session createSession();
  // The latest session.
  Session session() const;
  int generateRequest(int ticket, const Session& session, const std::string& data) const;

 private:
  Receiver& receiver_ = *new Receiver;  // never destroyed: callbacks may come to the very end
  VexaDrmSystemHandle system_ = nullptr;
};

}  // namespace check

#endif  // APPS_PLATFORM_CHECK_DRM_CLIENT_H_
