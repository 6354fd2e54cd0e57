#include "platform/gstreamer/url/typefind_guard.h"

#include <chrono>

namespace vexa_gst {

namespace {
// Far more than an extension takes; the stop goes on all the same then.
constexpr std::chrono::seconds kExtensionTimeout{2};
}  // namespace

void TypefindGuard::watch(const std::shared_ptr<TypefindGuard>& guard, GstElement* typefind) {
  const auto release = [](gpointer data, GClosure*) {
    delete static_cast<std::shared_ptr<TypefindGuard>*>(data);
  };
  g_signal_connect_data(typefind, "have-type", G_CALLBACK(onEnter),
                        new std::shared_ptr<TypefindGuard>(guard), release,
                        static_cast<GConnectFlags>(0));
  g_signal_connect_data(typefind, "have-type", G_CALLBACK(onLeave),
                        new std::shared_ptr<TypefindGuard>(guard), release, G_CONNECT_AFTER);
}

void TypefindGuard::close() {
  const auto deadline = std::chrono::steady_clock::now() + kExtensionTimeout;
  const vexa::MutexLock lock(mutex_);
  is_closed_ = true;
  while (inside_ > 0 && left_.waitUntil(mutex_, deadline)) {
  }
}

void TypefindGuard::onEnter(GstElement* typefind, guint /*probability*/, GstCaps* /*caps*/,
                            gpointer guard) {
  const auto& shared = *static_cast<std::shared_ptr<TypefindGuard>*>(guard);
  const vexa::MutexLock lock(shared->mutex_);
  if (shared->is_closed_) {
    g_signal_stop_emission_by_name(typefind, "have-type");
    return;
  }
  ++shared->inside_;
}

void TypefindGuard::onLeave(GstElement* /*typefind*/, guint /*probability*/, GstCaps* /*caps*/,
                            gpointer guard) {
  const auto& shared = *static_cast<std::shared_ptr<TypefindGuard>*>(guard);
  {
    const vexa::MutexLock lock(shared->mutex_);
    --shared->inside_;
  }
  shared->left_.notify_all();
}

}  // namespace vexa_gst
