// The television's screen: one web view of 1280x720.
#ifndef APPS_BROWSER_WINDOW_H_
#define APPS_BROWSER_WINDOW_H_

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "apps/browser/documents.h"
#include "apps/browser/options.h"

namespace browser {

// What became of a command: its value as JSON text, or a sentence about its failure.
struct Outcome {
  std::string value;
  std::string error;  // empty: it succeeded
};
using Done = std::function<void(const Outcome&)>;

// Thread: the main thread, as everything of GTK. Each `done` is called once, later.
class Window {
 public:
  // `on_event` gets the members of a JSON object for each event that is notified to a listener or a
  // page, where the options ask for them, and for what happens to the page's process.
  Window(const Options& options, std::function<void(const std::string&)> on_event);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // A load that another one overtakes, that fails, or that takes longer than half a minute ends
  // with an error.
  void load(const std::string& url, Done done);

  void evaluate(const std::string& code, Done done);

  // The value is false where the page has not asked for this key.
  void sendKey(int code, Done done);

  // Saves what a viewer sees, on black, as PNG.
  void saveImage(const std::string& file, Done done);

 private:
  static void onInitializeExtensions(WebKitWebContext* context, gpointer self);
  static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean onLoadFailed(WebKitWebView* view, WebKitLoadEvent event, char* url, GError* error,
                               gpointer self);
  static void onTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                           gpointer self);
  static gboolean onMessage(WebKitWebView* view, WebKitUserMessage* message, gpointer self);
  static gboolean onKey(GtkWidget* widget, GdkEventKey* event, gpointer self);
  void makeView();
  void endLoad(const Outcome& outcome);

  const Options options_;
  const std::function<void(const std::string&)> on_event_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;  // owned by the window
  std::unique_ptr<Documents> documents_;
  Done load_done_;  // null while nothing is loading
  guint load_timeout_ = 0;
  bool has_load_begun_ = false;
};

}  // namespace browser

#endif  // APPS_BROWSER_WINDOW_H_
