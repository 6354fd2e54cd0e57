// What the objects of one document share: ids, events, and an end.
#ifndef APPS_BROWSER_PAGE_DOCUMENT_ROOM_H_
#define APPS_BROWSER_PAGE_DOCUMENT_ROOM_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/browser/page/task_queue.h"

namespace browser {

class DisplayPath;
class PageDrmAgent;

// Something in C++ that a script of a document owns by its id.
class PageObject {
 public:
  virtual ~PageObject() = default;

  // Gives players and whatever else the system has little of back. Called once, before the
  // destructor, which may follow later: the caller may be a handler that this object is calling.
  virtual void end() = 0;
};

// Every document of a page, frames included, has a room of its own. The end of the room is the end
// of its objects and of everything queued for them.
//
// Thread: the page's, but for what `tasks` offers.
class DocumentRoom {
 public:
  // Hands an event to the document's scripts: the id of an object, or 0 for the document, a name,
  // two numbers and a text (UTF-8). Runs handlers of the page before it returns.
  using Sink = std::function<void(int id, const std::string& name, double a, double b,
                                  const std::string& text)>;

  // Notes what a listener or a page is notified of, for whoever watches the browser. The fields are
  // members of a JSON object: `"event":"onLoaded","player":1`.
  using Trace = std::function<void(const std::string& fields)>;

  // What one process has, whatever its documents are. Every part outlives the rooms.
  struct Process {
    TaskQueue* tasks = nullptr;
    DisplayPath* display = nullptr;
    PageDrmAgent* drm = nullptr;
    std::function<void()> before_load;  // called before every load; may be null
  };

  // `url` is the document's, `about:blank` when there is none.
  DocumentRoom(const Process& process, std::string url, Sink sink, Trace trace = nullptr);
  ~DocumentRoom();
  DocumentRoom(const DocumentRoom&) = delete;
  DocumentRoom& operator=(const DocumentRoom&) = delete;

  TaskQueue& tasks() { return *process_.tasks; }
  DisplayPath* display() const { return process_.display; }
  PageDrmAgent* drm() const { return process_.drm; }
  const std::string& url() const { return url_; }

  // True for a media URL that this document may load: http and https, and local files for a
  // document that is itself a local file.
  bool mayLoad(const std::string& media_url) const;

  // To be called before a player is made.
  void beforeLoad() const;

  // An id that no object of this process has had. Take it before the object, which needs it.
  static int nextId();
  void add(int id, std::unique_ptr<PageObject> object);

  // Null for an id that is not there, or belongs to an object of another class.
  template <class Object>
  Object* find(int id) const {
    const auto found = objects_.find(id);
    return found == objects_.end() ? nullptr : dynamic_cast<Object*>(found->second.get());
  }

  // Ends an object, from inside its own events too; it is deleted when those have been handled.
  void remove(int id);

  // Delivers now. Called from a task, never inside a call of the page. Dropped for an id without
  // an object, and after `close`.
  void emit(int id, const std::string& name, double a = 0, double b = 0,
            const std::string& text = {});

  // The same, as a task of its own. Thread: the page's; engine threads post to `tasks`.
  void emitLater(int id, const std::string& name, double a = 0, double b = 0,
                 const std::string& text = {});

  void trace(const std::string& fields) const;
  bool traced() const { return trace_ != nullptr; }

  // Ends every object; the room takes no more. Harmless when repeated. From inside an event, too:
  // the objects are deleted with the room, which must outlive the event.
  void close();
  bool closed() const { return life_ == nullptr; }

 private:
  const Process process_;
  const std::string url_;
  const Sink sink_;
  const Trace trace_;
  std::map<int, std::unique_ptr<PageObject>> objects_;
  std::vector<std::unique_ptr<PageObject>> ended_;  // until the present event has been handled
  std::shared_ptr<bool> life_ = std::make_shared<bool>(true);  // of what is queued
};

}  // namespace browser

#endif  // APPS_BROWSER_PAGE_DOCUMENT_ROOM_H_
