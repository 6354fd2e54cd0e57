#include "apps/browser/documents.h"

#include <fcntl.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "apps/browser/page/document_type.h"

namespace browser {
namespace {

bool isHbbTv(const char* type) {
  return g_strcmp0(type, "application/vnd.hbbtv.xhtml+xml") == 0 ||
         g_strcmp0(type, "application/ce-html+xml") == 0;
}

std::string encodingOf(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  GHashTable* parameters = nullptr;
  if (headers == nullptr ||
      soup_message_headers_get_content_type(headers, &parameters) == nullptr) {
    return {};
  }
  const auto* charset = static_cast<const char*>(g_hash_table_lookup(parameters, "charset"));
  std::string encoding = charset == nullptr ? "" : charset;
  g_hash_table_unref(parameters);
  return encoding;
}

}  // namespace

Documents::Documents(WebKitWebView* view, std::function<void(const std::string&)> on_failure)
    : view_(view), on_failure_(std::move(on_failure)) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecision), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), this);
  g_signal_connect(webkit_web_view_get_context(view), "download-started", G_CALLBACK(onDownload),
                   this);
}

Documents::~Documents() {
  cancel();
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_context(view_), this);
  g_signal_handlers_disconnect_by_data(view_, this);
}

void Documents::cancel() {
  is_next_fetched_ = false;
  WebKitDownload* const download = download_;
  if (download != nullptr) {
    g_object_ref(download);
    release();
    webkit_download_cancel(download);
    g_object_unref(download);
  }
  release();
}

void Documents::release() {
  if (download_ != nullptr) {
    g_signal_handlers_disconnect_by_data(download_, this);
    g_object_unref(download_);
    download_ = nullptr;
  }
  if (!file_.empty()) {
    unlink(file_.c_str());
  }
  file_.clear();
  url_.clear();
}

gboolean Documents::onDecision(WebKitWebView* view, WebKitPolicyDecision* decision,
                               WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<Documents*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    if (webkit_navigation_action_get_navigation_type(action) ==
        WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
      webkit_web_view_load_request(view, webkit_navigation_action_get_request(action));
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    return FALSE;
  }
  auto* on_response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(on_response);
  if (!isHbbTv(webkit_uri_response_get_mime_type(response))) {
    return FALSE;
  }
  WebKitURIRequest* request = webkit_response_policy_decision_get_request(on_response);
  if (!self->is_next_fetched_ &&
      webkit_response_policy_decision_is_main_frame_main_resource(on_response) != FALSE &&
      g_strcmp0(webkit_uri_request_get_http_method(request), "POST") == 0) {
    self->cancel();
    self->url_ = webkit_uri_response_get_uri(response);
    webkit_policy_decision_download(decision);
  } else {
    webkit_policy_decision_use(decision);
  }
  return TRUE;
}

void Documents::showReadable() {
  const char* url = webkit_web_view_get_uri(view_);
  // What was fetched is as readable as it can be.
  if (is_fetched_ || url == nullptr || isFetching()) {
    return;
  }
  cancel();
  url_ = url;
  g_object_unref(webkit_web_view_download_uri(view_, url));
}

void Documents::onDownload(WebKitWebContext* /*context*/, WebKitDownload* download, gpointer data) {
  auto* self = static_cast<Documents*>(data);
  if (self->url_.empty() || self->download_ != nullptr) {
    webkit_download_cancel(download);  // a television keeps no files
    return;
  }
  self->download_ = WEBKIT_DOWNLOAD(g_object_ref(download));
  webkit_download_set_allow_overwrite(download, TRUE);
  g_signal_connect(download, "decide-destination", G_CALLBACK(onDestination), data);
  g_signal_connect(download, "failed", G_CALLBACK(onFailed), data);
  g_signal_connect(download, "finished", G_CALLBACK(onFinished), data);
}

gboolean Documents::onDestination(WebKitDownload* download, char* /*name*/, gpointer data) {
  auto* self = static_cast<Documents*>(data);
  std::error_code no_folder;
  std::string file = std::filesystem::temp_directory_path(no_folder) / "vexa-browser-XXXXXX";
  const int fd = mkostemp(file.data(), O_CLOEXEC);
  if (fd < 0) {
    return FALSE;
  }
  close(fd);
  self->file_ = file;
  webkit_download_set_destination(download, ("file://" + file).c_str());
  return TRUE;
}

void Documents::onFailed(WebKitDownload* /*download*/, GError* error, gpointer data) {
  auto* self = static_cast<Documents*>(data);
  const std::string report = self->url_ + ": " + error->message;
  self->release();
  self->on_failure_(report);
}

void Documents::onFinished(WebKitDownload* download, gpointer data) {
  auto* self = static_cast<Documents*>(data);
  std::ifstream file(self->file_, std::ios::binary);
  const std::string url = self->url_;
  std::string encoding = encodingOf(webkit_download_get_response(download));
  const std::string document =
      readable({std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()}, &encoding);
  self->release();
  self->is_next_fetched_ = true;
  GBytes* bytes = g_bytes_new(document.data(), document.size());
  webkit_web_view_load_bytes(self->view_, bytes, "application/xhtml+xml",
                             encoding.empty() ? nullptr : encoding.c_str(), url.c_str());
  g_bytes_unref(bytes);
}

void Documents::onLoadChanged(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<Documents*>(data);
  if (event == WEBKIT_LOAD_STARTED && self->isFetching()) {
    self->cancel();  // the page is left before its document has come
  } else if (event == WEBKIT_LOAD_COMMITTED) {
    self->is_fetched_ = self->is_next_fetched_;
    self->is_next_fetched_ = false;
  }
}

}  // namespace browser
