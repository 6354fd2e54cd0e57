// The pages' DRM agent objects over the one agent of the process.
#ifndef APPS_BROWSER_PAGE_PAGE_DRM_AGENT_H_
#define APPS_BROWSER_PAGE_PAGE_DRM_AGENT_H_

#include <deque>
#include <memory>
#include <set>
#include <string>

#include "apps/browser/page/document_room.h"
#include "apps/browser/page/task_queue.h"
#include "interface/drm_agent.h"

namespace browser {

// Brings each result to the object that sent the message. The agent gives messages that are sent
// before an answer has come the same id, and drops the failures of all but the first: so the next
// one is sent when the result of the last has come.
//
// Obtains licences of its own accord when a stream turns out to be protected: pages rely on that.
//
// Thread: the page's. The listener's operation runs on the agent's and only queues.
class PageDrmAgent final : private vexa::IVmpDrmAgentListener {
 public:
  // `tasks` is borrowed.
  explicit PageDrmAgent(TaskQueue* tasks) : tasks_(tasks) {}
  ~PageDrmAgent();
  PageDrmAgent(const PageDrmAgent&) = delete;
  PageDrmAgent& operator=(const PageDrmAgent&) = delete;

  // Takes a message of the object `id` of `room`, and returns the message's id, which no other
  // message of the page has. The result is the object's event "drmResult": code; the message's id,
  // a space, and the document.
  std::string send(DocumentRoom* room, int id, const std::string& type, const std::string& message,
                   const std::string& system);

  // Drops what the object waits for.
  void forget(int id);

  // Obtains the licence for a stream, once for each header in the life of a page. The result is
  // nobody's.
  void acquire(const std::string& init_data);

  // True when the engine has a DRM system.
  bool isReady();

  // The page has gone: the agent forgets what it was sent.
  void reset();

 private:
  struct Message {
    std::string id;      // as the page knows it
    DocumentRoom* room;  // null when the result is nobody's
    int object;
    std::string type;
    std::string text;
    std::string system;
  };

  void OnDrmMessageResult(const std::string& id, const std::string& document, int code) override;
  void begin();
  void sendNext();
  void onResult(const std::string& document, int code);

  TaskQueue* const tasks_;
  bool begun_ = false;
  std::deque<Message> messages_;  // the first one has been sent while `is_waiting_`
  bool is_waiting_ = false;
  int next_id_ = 0;
  std::set<std::string> acquired_;  // rights headers

  // Of queued results. Replaced while the agent has no listener only: its thread reads it.
  std::shared_ptr<bool> life_ = std::make_shared<bool>(true);
};

// The native side of one application/oipfDrmAgent object.
class DrmObject final : public PageObject {
 public:
  DrmObject(DocumentRoom* room, int id) : agent_(room->drm()), id_(id) {}
  void end() override { agent_->forget(id_); }

 private:
  PageDrmAgent* const agent_;
  const int id_;
};

}  // namespace browser

#endif  // APPS_BROWSER_PAGE_PAGE_DRM_AGENT_H_
