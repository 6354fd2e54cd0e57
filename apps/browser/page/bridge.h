// Between a document's scripts and the native functions: the only place that the page's engine and
// the objects in C++ both know.
#ifndef APPS_BROWSER_PAGE_BRIDGE_H_
#define APPS_BROWSER_PAGE_BRIDGE_H_

#include <webkit2/webkit-web-extension.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "apps/browser/page/document_room.h"
#include "apps/browser/page/native_table.h"
#include "apps/browser/page/page_drm_agent.h"
#include "apps/browser/page/task_queue.h"

namespace browser {

// Gives every document, those of frames included, its scripts and its room.
//
// Thread: the web process's main thread, which is the page's and the library's media thread.
class Bridge {
 public:
  // Adds the functions of one document to its table; the room outlives their calls.
  using AddFunctions = std::function<void(DocumentRoom*, NativeTable*)>;

  // Reports what is notified, as members of a JSON object.
  using Trace = std::function<void(WebKitWebPage*, const std::string&)>;

  // Reports that the page's document was not read to its end.
  using OnBroken = std::function<void(WebKitWebPage*)>;

  // `process` is completed with the tasks and the DRM agent. `trace` is null when nobody watches.
  Bridge(AddFunctions add_functions, DocumentRoom::Process process, Trace trace,
         OnBroken on_broken);
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // A document begins: the one that was in the frame before it ends, and with the page's main
  // frame those of all its frames. The scripts run before any script of the document.
  void beginDocument(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame);

  // Runs a key of the remote control through the handlers of the page. Not from inside a call of
  // the page. False when the page has not asked for this key, or there is none.
  bool sendKey(int code);

 private:
  class Document;

  void addOwnFunctions(WebKitWebPage* page, WebKitFrame* frame, NativeTable* table);
  void endDocument(uint64_t frame_id);
  void endAll();

  const AddFunctions add_functions_;
  const Trace trace_;
  const OnBroken on_broken_;
  TaskQueue tasks_;
  PageDrmAgent drm_;
  DocumentRoom::Process process_;
  std::map<uint64_t, std::shared_ptr<Document>> documents_;  // by the frame's id
  uint64_t main_frame_ = 0;
  std::map<std::string, std::string> page_state_;  // what the documents of the page share, in JSON
};

}  // namespace browser

#endif  // APPS_BROWSER_PAGE_BRIDGE_H_
