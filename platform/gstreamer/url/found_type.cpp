#include "platform/gstreamer/url/found_type.h"

#include <utility>

namespace vexa_gst {

void FoundType::watch(const std::shared_ptr<FoundType>& type, GstElement* typefind) {
  GstRef<GstCaps> found;
  {
    const vexa::MutexLock lock(type->mutex_);
    if (std::exchange(type->is_downloaded_, false)) {
      found = std::move(type->caps_);
    }
  }
  if (found != nullptr) {
    g_object_set(typefind, "force-caps", found.get(), nullptr);
    return;
  }
  g_signal_connect_data(
      typefind, "have-type", G_CALLBACK(onType), new std::shared_ptr<FoundType>(type),
      [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<FoundType>*>(data); },
      static_cast<GConnectFlags>(0));
}

void FoundType::setDownloaded() {
  const vexa::MutexLock lock(mutex_);
  is_downloaded_ = true;
}

void FoundType::onType(GstElement* /*typefind*/, guint probability, GstCaps* caps, gpointer type) {
  const auto& shared = *static_cast<std::shared_ptr<FoundType>*>(type);
  const vexa::MutexLock lock(shared->mutex_);
  shared->caps_.reset(probability == GST_TYPE_FIND_MAXIMUM ? gst_caps_ref(caps) : nullptr);
}

}  // namespace vexa_gst
