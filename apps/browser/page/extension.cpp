// What the web process loads: the page's objects, with the library and its platform under them.
#include <webkit2/webkit-web-extension.h>

#include <cstdlib>

#include "apps/browser/page/bridge.h"
#include "apps/browser/page/display_path.h"
#include "apps/browser/page/engine_registry.h"
#include "apps/browser/page/page_functions.h"
#include "vexa_screen.h"

namespace browser {
namespace {

// A box's platform has a video plane of its own below the page, and no such function.
#pragma weak vexa_screen_read

// The one of the process, made once and never deleted: pages outlive the end of `main`.
Bridge* bridge = nullptr;

void traceToProgram(WebKitWebPage* page, const std::string& fields) {
  WebKitUserMessage* message =
      webkit_user_message_new("event", g_variant_new_string(fields.c_str()));
  webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
}

void reportBroken(WebKitWebPage* page) {
  webkit_web_page_send_message_to_view(page, webkit_user_message_new("broken", nullptr), nullptr,
                                       nullptr, nullptr);
}

gboolean onMessage(WebKitWebPage* /*page*/, WebKitUserMessage* message, gpointer /*data*/) {
  if (g_strcmp0(webkit_user_message_get_name(message), "key") != 0) {
    return FALSE;
  }
  const int code = g_variant_get_int32(webkit_user_message_get_parameters(message));
  const gboolean taken = bridge->sendKey(code) ? TRUE : FALSE;
  webkit_user_message_send_reply(message,
                                 webkit_user_message_new("key", g_variant_new_boolean(taken)));
  return TRUE;
}

void onPage(WebKitWebExtension* /*extension*/, WebKitWebPage* page, gpointer /*data*/) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(onMessage), nullptr);
}

void onDocument(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                gpointer /*data*/) {
  bridge->beginDocument(world, page, frame);
}

}  // namespace
}  // namespace browser

// `options`: a dictionary; "events" (boolean) asks for every event of listeners and pages, "config"
// (text) names the configuration of the platform.
// NOLINTNEXTLINE(readability-identifier-naming): the name that WebKit looks for
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, GVariant* options) {
  using namespace browser;
  gboolean events = FALSE;
  g_variant_lookup(options, "events", "b", &events);
  prepareEngine();
  DocumentRoom::Process process;
  process.display = new DisplayPath(vexa_screen_read);
  process.before_load = protectEngineRegistry;
  bridge = new Bridge(addPageFunctions, process, events != FALSE ? traceToProgram : nullptr,
                      reportBroken);
  g_signal_connect(extension, "page-created", G_CALLBACK(onPage), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(onDocument), nullptr);
}
