// Where a single file is kept while it is fetched and played.
#ifndef PLATFORM_GSTREAMER_URL_DOWNLOAD_FILE_H_
#define PLATFORM_GSTREAMER_URL_DOWNLOAD_FILE_H_

#include <gst/gst.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "base/mutex.h"

namespace vexa_gst {

// The framework downloads a file of a known size to the user's cache directory and plays it from
// there: it can be sought in without a request, and demuxers read its end. Without room for all of
// it playback would end with an error, in the middle or at once. Then a small file is kept in the
// directory for temporary files, which may be memory, and a larger one is streamed, as one of
// unknown size is.
//
// Threads: any.
class DownloadFile {
 public:
  // `typefind`, of a urisourcebin and not yet started: decides before the download begins.
  static void watch(const std::shared_ptr<DownloadFile>& file, GstElement* typefind);

  // Before `download_buffer` is started. Its file loses its name as soon as it has one: nothing is
  // left of it when the process is killed.
  void setUp(GstElement* download_buffer);

  // How much is there beyond the latest read of `download_buffer`, which has been set up. The
  // element counts that, too, but not from its own seek to a gap until its reader has to wait: a
  // reader that waits for playback to begin doesn't. Unit: nanoseconds at the line's rate; none:
  // not known.
  std::optional<GstClockTime> timeAhead(GstElement* download_buffer) const;

 private:
  static void onType(GstElement* typefind, guint probability, GstCaps* caps, gpointer file);

  // The file's reader writes it. Unit: bytes.
  const std::shared_ptr<std::atomic<guint64>> read_end_ = std::make_shared<std::atomic<guint64>>(0);
  vexa::Mutex mutex_;
  std::string directory_ VEXA_GUARDED_BY(mutex_);  // empty: not decided
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_DOWNLOAD_FILE_H_
