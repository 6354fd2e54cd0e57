#include "apps/browser/window.h"

#include <gdk/gdkkeysyms.h>

#include <filesystem>
#include <memory>
#include <utility>

#include "apps/browser/prompts.h"
#include "apps/browser/remote_keys.h"

namespace browser {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr guint kLoadLimitSeconds = 30;

// In force before the first script of a page, so that the objects have their boxes at once. Only an
// element that presents is a hole to the video plane below it.
constexpr char kStyleSheet[] =
    "@namespace url(http://www.w3.org/1999/xhtml);"
    "object[vexa-presenting], video[vexa-presenting], html[vexa-transparent],"
    "html[vexa-hidden] {"
    " background: -webkit-canvas(vexa-plane) fixed no-repeat"
    " var(--vexa-x, 0) var(--vexa-y, 0) !important }"
    "html[vexa-hidden] body, html[vexa-hidden] body * { visibility: hidden !important }"
    "object[vexa-object] > *, video > *, audio > * { display: none !important }"
    "object[type^='video/' i], object[type^='audio/' i], object[type^='application/dash' i],"
    "object[type^='application/vnd.apple.mpegurl' i], video { display: inline-block }"
    "object[type^='application/oipf' i] { width: 0; height: 0 }"
    "object[type^='video/' i], video { width: 300px; height: 150px }"
    "audio { display: none }"
    "[vexa-fullscreen] { position: fixed !important; left: 0 !important; top: 0 !important;"
    " width: 1280px !important; height: 720px !important; margin: 0 !important;"
    " padding: 0 !important; border: 0 !important; visibility: visible !important }";

// Next to the program where it was built, in the library folder where it is installed.
std::string extensionFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path built = program.parent_path() / "extension";
  if (std::filesystem::is_directory(built, error)) {
    return built.string();
  }
  return (program.parent_path() / VEXA_BROWSER_EXTENSION).lexically_normal().string();
}

// What a callback of an operation carries: the caller's function, called once.
Done takeDone(gpointer data) {
  const std::unique_ptr<Done> done(static_cast<Done*>(data));
  return std::move(*done);
}

Outcome failure(GError* error) {
  Outcome outcome{{}, error->message};
  g_error_free(error);
  return outcome;
}

void onImage(GObject* view, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<std::pair<std::string, Done>> request(
      static_cast<std::pair<std::string, Done>*>(data));
  GError* error = nullptr;
  cairo_surface_t* page =
      webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (page == nullptr) {
    request->second(failure(error));
    return;
  }
  cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* painter = cairo_create(screen);
  cairo_set_source_rgb(painter, 0, 0, 0);
  cairo_paint(painter);
  cairo_set_source_surface(painter, page, 0, 0);
  cairo_paint(painter);
  cairo_destroy(painter);
  cairo_surface_destroy(page);
  const cairo_status_t status = cairo_surface_write_to_png(screen, request->first.c_str());
  cairo_surface_destroy(screen);
  if (status != CAIRO_STATUS_SUCCESS) {
    request->second({{}, "cannot write " + request->first + ": " + cairo_status_to_string(status)});
    return;
  }
  request->second({"true", {}});
}

void onEvaluated(GObject* view, GAsyncResult* result, gpointer data) {
  const Done done = takeDone(data);
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (g_error_matches(error, WEBKIT_JAVASCRIPT_ERROR, WEBKIT_JAVASCRIPT_ERROR_INVALID_RESULT)) {
    g_error_free(error);
    done({"null", {}});  // a function, or another value that JSON cannot carry
    return;
  }
  if (value == nullptr) {
    done(failure(error));
    return;
  }
  char* json = jsc_value_to_json(value, 0);
  done({json == nullptr ? "null" : json, {}});
  g_free(json);
  g_object_unref(value);
}

void onKeyAnswered(GObject* view, GAsyncResult* result, gpointer data) {
  const Done done = takeDone(data);
  GError* error = nullptr;
  WebKitUserMessage* reply =
      webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (reply == nullptr) {
    done(failure(error));
    return;
  }
  const bool taken = g_variant_get_boolean(webkit_user_message_get_parameters(reply)) != FALSE;
  done({taken ? "true" : "false", {}});
  g_object_unref(reply);
}

const char* reasonText(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "exceeded its memory limit";
    default:
      return "was ended";
  }
}

}  // namespace

Window::Window(const Options& options, std::function<void(const std::string&)> on_event)
    : options_(options), on_event_(std::move(on_event)) {
  makeView();
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), "vexa-browser");
  gtk_window_set_default_size(GTK_WINDOW(window_), kWidth, kHeight);
  gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
  gtk_widget_set_size_request(GTK_WIDGET(view_), kWidth, kHeight);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(onKey), this);
  gtk_widget_show_all(window_);
}

Window::~Window() {
  documents_.reset();
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_func(window_, reinterpret_cast<gpointer>(gtk_main_quit), nullptr);
  if (load_timeout_ != 0) {
    g_source_remove(load_timeout_);
  }
  gtk_widget_destroy(window_);
}

void Window::makeView() {
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(onInitializeExtensions), this);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserStyleSheet* style =
      webkit_user_style_sheet_new(kStyleSheet, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                  WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(content, style);
  webkit_user_style_sheet_unref(style);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                       "user-content-manager", content, nullptr));
  g_object_unref(content);
  g_object_unref(context);

  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_user_agent(settings, options_.user_agent.c_str());
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  // The page's media elements are ours; the engine's own would take the process's GStreamer over.
  webkit_settings_set_enable_media(settings, FALSE);
  webkit_settings_set_enable_webaudio(settings, FALSE);
  // Drawing on a software GL costs four times as much.
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // A page that comes back from the cache would keep objects whose players are gone.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  // A key of the remote control is no gesture to the engine. None is opened (documents.h).
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  const GdkRGBA transparent = {0, 0, 0, 0};
  webkit_web_view_set_background_color(view_, &transparent);

  answerPrompts(view_);
  g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(onLoadFailed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(onTerminated), this);
  g_signal_connect(view_, "user-message-received", G_CALLBACK(onMessage), this);
  documents_ = std::make_unique<Documents>(view_, [this](const std::string& report) {
    endLoad({{}, report});
  });
}

void Window::onInitializeExtensions(WebKitWebContext* context, gpointer self) {
  const Options& options = static_cast<Window*>(self)->options_;
  webkit_web_context_set_web_extensions_directory(context, extensionFolder().c_str());
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "events",
                        g_variant_new_boolean(options.events ? TRUE : FALSE));
  webkit_web_context_set_web_extensions_initialization_user_data(context,
                                                                 g_variant_builder_end(&builder));
}

void Window::load(const std::string& url, Done done) {
  endLoad({{}, "another page is loaded"});
  load_done_ = std::move(done);
  has_load_begun_ = false;
  load_timeout_ = g_timeout_add_seconds(
      kLoadLimitSeconds,
      [](gpointer self) -> gboolean {
        auto* window = static_cast<Window*>(self);
        window->load_timeout_ = 0;
        if (webkit_web_view_get_is_web_process_responsive(window->view_) == FALSE) {
          // No other page would ever be loaded by a process that runs a script without an end.
          webkit_web_view_terminate_web_process(window->view_);
        }
        window->endLoad({{}, "the page is still loading"});
        return G_SOURCE_REMOVE;
      },
      this);
  documents_->cancel();
  webkit_web_view_load_uri(view_, url.c_str());
}

void Window::endLoad(const Outcome& outcome) {
  if (load_timeout_ != 0) {
    g_source_remove(load_timeout_);
    load_timeout_ = 0;
  }
  Done done;
  done.swap(load_done_);
  if (done != nullptr) {
    done(outcome);
  }
}

void Window::evaluate(const std::string& code, Done done) {
  webkit_web_view_evaluate_javascript(view_, code.c_str(), static_cast<gssize>(code.size()),
                                      nullptr, nullptr, nullptr, onEvaluated,
                                      new Done(std::move(done)));
}

void Window::sendKey(int code, Done done) {
  webkit_web_view_send_message_to_page(view_,
                                       webkit_user_message_new("key", g_variant_new_int32(code)),
                                       nullptr, onKeyAnswered, new Done(std::move(done)));
}

void Window::saveImage(const std::string& file, Done done) {
  webkit_web_view_get_snapshot(view_, WEBKIT_SNAPSHOT_REGION_VISIBLE,
                               WEBKIT_SNAPSHOT_OPTIONS_TRANSPARENT_BACKGROUND, nullptr, onImage,
                               new std::pair<std::string, Done>(file, std::move(done)));
}

void Window::onLoadChanged(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer self) {
  auto* window = static_cast<Window*>(self);
  window->has_load_begun_ = window->has_load_begun_ || event == WEBKIT_LOAD_STARTED;
  // The end of the page before may come after the next one was requested.
  if (event == WEBKIT_LOAD_FINISHED && window->has_load_begun_ &&
      !window->documents_->isReplacing()) {
    window->endLoad({"true", {}});
  }
}

gboolean Window::onLoadFailed(WebKitWebView* /*view*/, WebKitLoadEvent /*event*/, char* url,
                              GError* error, gpointer self) {
  // The document is being fetched in another way, or another page has been asked for.
  if (g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
    return TRUE;
  }
  static_cast<Window*>(self)->endLoad({{}, std::string(url) + ": " + error->message});
  return FALSE;
}

void Window::onTerminated(WebKitWebView* /*view*/, WebKitWebProcessTerminationReason reason,
                          gpointer self) {
  auto* window = static_cast<Window*>(self);
  g_printerr("vexa-browser: the page's process %s\n", reasonText(reason));
  window->on_event_(std::string("\"event\":\"pageProcessEnded\",\"reason\":\"") +
                    reasonText(reason) + "\"");
  window->endLoad({{}, std::string("the page's process ") + reasonText(reason)});
}

gboolean Window::onMessage(WebKitWebView* /*view*/, WebKitUserMessage* message, gpointer self) {
  auto* window = static_cast<Window*>(self);
  const char* name = webkit_user_message_get_name(message);
  if (g_strcmp0(name, "broken") == 0) {
    window->documents_->showReadable();
    return TRUE;
  }
  if (g_strcmp0(name, "event") != 0) {
    return FALSE;
  }
  const char* fields = g_variant_get_string(webkit_user_message_get_parameters(message), nullptr);
  window->on_event_(fields);
  return TRUE;
}

gboolean Window::onKey(GtkWidget* /*widget*/, GdkEventKey* event, gpointer self) {
  if (event->keyval == GDK_KEY_q && (event->state & GDK_CONTROL_MASK) != 0) {
    gtk_main_quit();
    return TRUE;
  }
  if (const std::optional<int> code = keyCodeOfKeysym(event->keyval)) {
    static_cast<Window*>(self)->sendKey(*code, [](const Outcome&) {});
    return TRUE;  // a television's page does not scroll by itself
  }
  return FALSE;
}

}  // namespace browser
