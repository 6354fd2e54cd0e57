// Spares a file that is fetched the second search for its type.
#ifndef PLATFORM_GSTREAMER_URL_FOUND_TYPE_H_
#define PLATFORM_GSTREAMER_URL_FOUND_TYPE_H_

#include <memory>

#include "base/mutex.h"
#include "platform/gstreamer/base/gst_ref.h"

namespace vexa_gst {

// The framework looks for the type twice: among the first bytes that come, and again through the
// download for the demuxer. The second search reads the middle and the end of the file, too, each
// with a request of its own, and waits for all of a small file. What the first one is certain of
// is handed to the second.
//
// Threads: any.
class FoundType {
 public:
  // `typefind`, which has not been started, is the first one or the second.
  static void watch(const std::shared_ptr<FoundType>& type, GstElement* typefind);

  // The file is downloaded: the next search is the second one. Segmented media has many.
  void setDownloaded();

 private:
  static void onType(GstElement* typefind, guint probability, GstCaps* caps, gpointer type);

  vexa::Mutex mutex_;
  bool is_downloaded_ VEXA_GUARDED_BY(mutex_) = false;
  GstRef<GstCaps> caps_ VEXA_GUARDED_BY(mutex_);  // null: not certain
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_FOUND_TYPE_H_
