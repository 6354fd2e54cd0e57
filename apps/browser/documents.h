// Documents of HbbTV applications, which the page's engine by itself neither shows nor understands.
#ifndef APPS_BROWSER_DOCUMENTS_H_
#define APPS_BROWSER_DOCUMENTS_H_

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace browser {

// Makes a view show documents of the types application/vnd.hbbtv.xhtml+xml and
// application/ce-html+xml. A document of the main frame that is not read as it is meant, of these
// types or of HTML, is fetched again, as a download, and shown in a readable form
// (document_type.h): what is shown from bytes has no entry in the history, which it then shares
// with the broken document, and no referrer. What a POST returns cannot be fetched again: it
// becomes a download at once. Frames show theirs as they are. Nothing else is downloaded. A link to
// a new window leads to this one: there is one window only.
//
// Thread: the main thread.
class Documents {
 public:
  // `on_failure` gets a sentence about a document that could not be fetched. `view` outlives this
  // object.
  Documents(WebKitWebView* view, std::function<void(const std::string&)> on_failure);
  ~Documents();
  Documents(const Documents&) = delete;
  Documents& operator=(const Documents&) = delete;

  // Until the document that replaces the present one has begun to be shown: the end of a load is
  // that of the present one until then.
  bool isReplacing() const { return isFetching() || is_next_fetched_; }

  // The document that is shown was not read to its end.
  void showReadable();

  // Another page has been asked for.
  void cancel();

 private:
  bool isFetching() const { return !url_.empty(); }
  static gboolean onDecision(WebKitWebView* view, WebKitPolicyDecision* decision,
                             WebKitPolicyDecisionType type, gpointer self);
  static void onDownload(WebKitWebContext* context, WebKitDownload* download, gpointer self);
  static gboolean onDestination(WebKitDownload* download, char* name, gpointer self);
  static void onFailed(WebKitDownload* download, GError* error, gpointer self);
  static void onFinished(WebKitDownload* download, gpointer self);
  static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  void release();

  WebKitWebView* const view_;
  const std::function<void(const std::string&)> on_failure_;
  WebKitDownload* download_ = nullptr;  // owned while it goes on
  std::string url_;                     // of the document that is fetched
  std::string file_;                    // that it is fetched into; empty: none yet
  bool is_next_fetched_ = false;        // the next document is one that was fetched
  bool is_fetched_ = false;             // the present one
};

}  // namespace browser

#endif  // APPS_BROWSER_DOCUMENTS_H_
