// A subtitle file next to the media.
#ifndef PLATFORM_GSTREAMER_URL_EXTERNAL_SUBTITLE_H_
#define PLATFORM_GSTREAMER_URL_EXTERNAL_SUBTITLE_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "platform/gstreamer/base/gst_ref.h"
#include "platform/gstreamer/base/http_settings.h"
#include "platform/gstreamer/screen/cue.h"
#include "platform/gstreamer/url/fetch_guard.h"

namespace vexa_gst {

// Reads a whole file in a small pipeline of its own: a file that cannot be had costs the media
// nothing, and all cues are known before their pictures come.
class ExternalSubtitle {
 public:
  using Cues = std::shared_ptr<const std::vector<Cue>>;

  // `done` is called once with the cues, on a thread of the pipeline, which must only pass them on;
  // not at all when the file cannot be read.
  ExternalSubtitle(const std::string& uri, const HttpSettings& settings,
                   std::function<void(Cues)> done);
  ExternalSubtitle(const ExternalSubtitle&) = delete;
  ExternalSubtitle& operator=(const ExternalSubtitle&) = delete;

  // Ends the reading; `done` is not called any more once this has returned.
  ~ExternalSubtitle();

 private:
  static GstPadProbeReturn onInput(GstPad* pad, GstPadProbeInfo* info, gpointer self);
  static GstPadProbeReturn onBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer self);
  static GstBusSyncReply onMessage(GstBus* bus, GstMessage* message, gpointer self);

  const std::function<void(Cues)> done_;
  std::size_t received_ = 0;  // of the streaming thread; Unit: bytes.
  vexa::Mutex mutex_;
  std::vector<Cue> cues_ VEXA_GUARDED_BY(mutex_);
  FetchGuard fetch_guard_;
  GstRef<GstElement> pipeline_;
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_EXTERNAL_SUBTITLE_H_
