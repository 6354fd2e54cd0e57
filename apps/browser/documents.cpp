#include "apps/browser/documents.h"

namespace browser {
namespace {

bool isHbbTv(const char* type) {
  return g_strcmp0(type, "application/vnd.hbbtv.xhtml+xml") == 0 ||
         g_strcmp0(type, "application/ce-html+xml") == 0;
}

gboolean onDecision(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                    WebKitPolicyDecisionType type, gpointer /*data*/) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    return FALSE;
  }
  WebKitURIResponse* response =
      webkit_response_policy_decision_get_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
  if (!isHbbTv(webkit_uri_response_get_mime_type(response))) {
    return FALSE;
  }
  webkit_policy_decision_use(decision);
  return TRUE;
}

}  // namespace

void showHbbTvDocuments(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecision), nullptr);
}

}  // namespace browser
