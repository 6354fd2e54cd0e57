// Keeps a pipeline from being stopped in the middle of growing.
#ifndef PLATFORM_GSTREAMER_URL_TYPEFIND_GUARD_H_
#define PLATFORM_GSTREAMER_URL_TYPEFIND_GUARD_H_

#include <memory>

#include "base/mutex.h"
#include "platform/gstreamer/base/gst_ref.h"

namespace vexa_gst {

// When the type of the media is found, urisourcebin of GStreamer 1.22 extends the pipeline on the
// streaming thread and takes its state lock for that. A thread that stops the pipeline at the same
// moment holds that lock and waits for the streaming thread: both wait for ever. So the extension
// and the stop exclude each other.
class TypefindGuard {
 public:
  // Watches `typefind`, before its owner connects to it.
  static void watch(const std::shared_ptr<TypefindGuard>& guard, GstElement* typefind);

  // No extension begins any more; returns when none is under way. An extension takes milliseconds
  // and waits for no network.
  void close();

 private:
  static void onEnter(GstElement* typefind, guint probability, GstCaps* caps, gpointer guard);
  static void onLeave(GstElement* typefind, guint probability, GstCaps* caps, gpointer guard);

  vexa::Mutex mutex_;
  vexa::ConditionVariable left_;
  bool is_closed_ VEXA_GUARDED_BY(mutex_) = false;
  int inside_ VEXA_GUARDED_BY(mutex_) = 0;
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_TYPEFIND_GUARD_H_
