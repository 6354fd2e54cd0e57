#include "apps/browser/prompts.h"

namespace browser {
namespace {

gboolean onDialog(WebKitWebView* /*view*/, WebKitScriptDialog* dialog, gpointer /*data*/) {
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      g_printerr("vexa-browser: alert: %s\n", webkit_script_dialog_get_message(dialog));
      break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      webkit_script_dialog_prompt_set_text(dialog,
                                           webkit_script_dialog_prompt_get_default_text(dialog));
      break;
  }
  return TRUE;
}

gboolean onPermission(WebKitWebView* /*view*/, WebKitPermissionRequest* request,
                      gpointer /*data*/) {
  webkit_permission_request_deny(request);
  return TRUE;
}

gboolean onAuthentication(WebKitWebView* /*view*/, WebKitAuthenticationRequest* request,
                          gpointer /*data*/) {
  webkit_authentication_request_cancel(request);
  return TRUE;
}

gboolean onFiles(WebKitWebView* /*view*/, WebKitFileChooserRequest* request, gpointer /*data*/) {
  webkit_file_chooser_request_cancel(request);
  return TRUE;
}

gboolean onPrint(WebKitWebView* /*view*/, WebKitPrintOperation* /*operation*/, gpointer /*data*/) {
  return TRUE;
}

}  // namespace

void answerPrompts(WebKitWebView* view) {
  g_signal_connect(view, "script-dialog", G_CALLBACK(onDialog), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(onPermission), nullptr);
  g_signal_connect(view, "authenticate", G_CALLBACK(onAuthentication), nullptr);
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(onFiles), nullptr);
  g_signal_connect(view, "print", G_CALLBACK(onPrint), nullptr);
}

}  // namespace browser
