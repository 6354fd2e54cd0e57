#include "platform/gstreamer/url/cancelled_body.h"

namespace vexa_gst {

namespace {

constexpr char kBodyType[] = "SoupClientInputStream";
constexpr char kMessage[] = "message";  // a property of a body
constexpr char kHasEnded[] = "vexa-has-ended";

using Close = gboolean (*)(GInputStream* body, GCancellable* cancellable, GError** error);

Close close_body = nullptr;  // libsoup's own; written before `closeUnlessEnded` can be called

gboolean closeUnlessEnded(GInputStream* body, GCancellable* cancellable, GError** error) {
  GObject* message = nullptr;
  g_object_get(body, kMessage, &message, nullptr);
  const bool has_ended = message != nullptr && g_object_get_data(message, kHasEnded) != nullptr;
  g_clear_object(&message);
  return has_ended ? TRUE : close_body(body, cancellable, error);
}

// The class is not published: it can be named once there has been a body.
bool replaceClose(GType type) {
  auto* const body = static_cast<GInputStreamClass*>(g_type_class_ref(type));
  const bool is_known = g_object_class_find_property(G_OBJECT_CLASS(body), kMessage) != nullptr;
  if (is_known) {
    close_body = body->close_fn;
    g_atomic_pointer_set(&body->close_fn, closeUnlessEnded);
  }
  return is_known;
}

void onStarting(GObject* message, gpointer /*data*/) {
  g_object_set_data(message, kHasEnded, nullptr);
}

void onFinished(GObject* message, gpointer /*data*/) {
  g_object_set_data(message, kHasEnded, message);
  const GType type = g_type_from_name(kBodyType);
  if (type != 0) {
    static const bool is_replaced = replaceClose(type);
    static_cast<void>(is_replaced);
  }
}

}  // namespace

void guardCancelledBody(GObject* message) {
  // A request may be sent again, and has a body again.
  g_signal_connect(message, "starting", G_CALLBACK(onStarting), nullptr);
  g_signal_connect(message, "finished", G_CALLBACK(onFinished), nullptr);
}

}  // namespace vexa_gst
