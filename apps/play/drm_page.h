// The page's part in a licence acquisition: an OIPF page that speaks to the DRM agent.
#ifndef APPS_PLAY_DRM_PAGE_H_
#define APPS_PLAY_DRM_PAGE_H_

#include <deque>
#include <string>

#include "apps/play/event.h"
#include "apps/play/options.h"
#include "interface/drm_agent.h"

namespace play {

// Sends one message after the other, each when the result of the last has come: the override of
// the licence server, the custom data, and the acquisition. Without a header of its own it waits
// for that of the stream, so that the acquisition comes after the load.
//
// Thread: the main thread; the listener's operation runs on the agent's and only queues.
class DrmPage final : private vexa::IVmpDrmAgentListener {
 public:
  // Results and messages go to `queue`. Throws when the header cannot be read.
  DrmPage(const DrmOptions& options, EventQueue* queue);
  ~DrmPage();
  DrmPage(const DrmPage&) = delete;
  DrmPage& operator=(const DrmPage&) = delete;

  // False when the engine has no DRM system.
  bool begin();

  void onResult(const Event& result);
  void onInitData(const std::string& data);

  // Everything that comes before the load has its result.
  bool mayLoad() const { return !waiting_ && messages_.empty(); }

  // Why there is no licence; empty while nothing has failed.
  const std::string& failure() const { return failure_; }

 private:
  struct Message {
    std::string kind;
    std::string document;
  };

  void OnDrmMessageResult(const std::string& id, const std::string& document, int code) override;
  void acquire(const std::string& header);
  void sendNext();

  vexa::IVmpDrmAgent& agent_;
  EventQueue* const queue_;  // borrowed
  std::deque<Message> messages_;
  std::string sent_id_;
  bool waiting_ = false;
  bool acquired_ = false;
  std::string failure_;
};

}  // namespace play

#endif  // APPS_PLAY_DRM_PAGE_H_
