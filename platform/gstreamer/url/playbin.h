// The playbin3 of one load.
#ifndef PLATFORM_GSTREAMER_URL_PLAYBIN_H_
#define PLATFORM_GSTREAMER_URL_PLAYBIN_H_

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gstreamer/base/engine_options.h"
#include "platform/gstreamer/base/gst_ref.h"
#include "platform/gstreamer/base/http_settings.h"
#include "platform/gstreamer/screen/cue.h"
#include "platform/gstreamer/screen/screen.h"
#include "platform/gstreamer/url/buffering.h"
#include "platform/gstreamer/url/download_file.h"
#include "platform/gstreamer/url/found_type.h"
#include "platform/gstreamer/url/pipeline_teardown.h"

namespace vexa_gst {

// What the pipeline's threads pass on, at any moment of its life and from inside calls into it:
// the functions must return at once and may outlive whatever they were made by.
struct PlaybinEvents {
  // `seek_number`: the number of seeks launched when the message was posted. `can_wait`: until
  // another one comes or for the tenth of a second.
  std::function<void(std::shared_ptr<GstMessage>, unsigned seek_number, bool can_wait)> message;
  // An element that `addElement` wants to see, before the next message.
  std::function<void(std::shared_ptr<GstElement>)> element;
  // A cue, before it waits for its time.
  std::function<void(const std::string& stream_id, const Cue&)> cue;
};

// Builds the pipeline, controls it and queries it. Not synchronised.
//
// Calls into the pipeline return without waiting for the network or a decoder, but for the end of
// a pipeline, which is `PipelineTeardown`'s. `start` opens a local file, which is why whoever calls
// it refuses files that block.
class Playbin {
 public:
  struct Options {
    std::string uri;
    HttpSettings http;
    int volume = 100;  // Unit: percent.
    PlayedKinds kinds;
    // Keeps what is fetched of a single file, so that demuxers may read here and there in it. Else
    // they take it as it comes.
    bool keeps_file = true;
  };

  // Null when plugins are missing. `screen` is borrowed until the pipeline is released.
  static std::unique_ptr<Playbin> create(const Options& options, Screen* screen,
                                         PlaybinEvents events);
  Playbin(const Playbin&) = delete;
  Playbin& operator=(const Playbin&) = delete;

  // Loads; false when that fails at once.
  bool start();

  // Takes the pipeline from the screen. What is returned is to be begun; nothing here is usable
  // afterwards. `is_loading`: the pipeline is still being put together.
  std::shared_ptr<PipelineTeardown> release(bool is_loading);

  GstElement* element() const { return pipeline_.get(); }
  PipelineActivity& activity() { return *context_->activity; }

  // Takes note of an element that events have reported.
  void addElement(GstElement* element);

  // Where a single file is fetched from by HTTP.
  bool isSource(GstObject* element) const {
    return !isAdaptive() && element == GST_OBJECT_CAST(http_source_.get());
  }

  bool isDownloadBuffer(GstElement* element) const { return element == download_buffer_.get(); }

  // Moves towards `wanted`; true when that is reached. One change of state at a time: a pipeline
  // that is paused while it is still on its way to playing after a seek loses count of its running
  // time.
  bool reach(GstState wanted);
  void pause();
  void restartClock();

  // Launches a flushing seek. The position counts from the first frame, backwards for a negative
  // rate.
  bool seek(GstClockTime position, double rate);
  // How far before the end of the media the last position is that a seek reaches: decoders of
  // MPEG program streams fail when too little follows.
  GstClockTime seekMargin() const { return is_program_stream_ ? GST_SECOND : 0; }
  unsigned seekNumber() const { return context_->seek_number; }
  bool isSeekable();
  // Unit: nanoseconds. False when the media cannot be sought in; `*end` is -1 when it is unknown.
  bool seekableRange(gint64* start, gint64* end);

  bool position(GstClockTime* position) { return findPosition(position, false); }
  // The same where streams end early: a sink at the end of its stream returns that of the media.
  bool leastPosition(GstClockTime* position) { return findPosition(position, true); }
  bool duration(GstClockTime* duration);

  // Makes positions count from the first frame of the media. After preroll.
  void findStartOffset();

  // True when some stream has been decoded.
  bool hasDecodedStream();

  // The range that is fetched around `position`. Unit: seconds.
  bool bufferedRange(double position, GstClockTime duration, double* start_end);

  // What is there of the streams that the media has.
  FetchedMedia fetchedMedia(bool has_video, bool has_audio);
  // A single file is there from its first byte to its last one.
  bool isWholeFileFetched();

  // How much of a single file is to be fetched for its 100 %. Unit: nanoseconds at the line's rate.
  void setFillTime(GstClockTime time);

  // A number that grows while something is fetched.
  gint64 fetched();

  // Whether the container or playlist states the duration; other durations are estimated.
  bool statesDuration() const { return states_duration_; }

  void setVolume(int percent);
  void setMute(bool mute);
  bool selectStreams(const std::vector<std::string>& ids);

 private:
  // What the pipeline's threads hold.
  struct Context {
    PlaybinEvents events;
    HttpSettings http;
    std::atomic<unsigned> seek_number{0};
    std::atomic<bool> has_prerolled{false};
    std::shared_ptr<PipelineActivity> activity = std::make_shared<PipelineActivity>();
    const std::shared_ptr<DownloadFile> download_file = std::make_shared<DownloadFile>();
    const std::shared_ptr<FoundType> found_type = std::make_shared<FoundType>();
  };
  using SharedContext = std::shared_ptr<Context>;

  // What the bus of a source holds.
  struct SourceWatch {
    SharedContext context;
    GstRef<GstBus> bin;  // where its other messages go
  };

  // A property that only the demuxers of segmented media have.
  static constexpr const char* kLevelProperty = "current-level-time-video";

  explicit Playbin(Screen* screen) : screen_(screen) {}
  bool build(const Options& options);
  void connect();
  bool sendSeek(GstClockTime position, double rate);
  bool findPosition(GstClockTime* position, bool of_slowest);
  static GstBusSyncReply onBusMessage(GstBus* bus, GstMessage* message, gpointer context);
  static GstBusSyncReply onSourceMessage(GstBus* bus, GstMessage* message, gpointer watch);
  static void watchErrors(GstElement* source, const SharedContext& context);
  static void onSourceSetup(GstElement* playbin, GstElement* source, gpointer context);
  static void onDeepElementAdded(GstBin* bin, GstBin* sub_bin, GstElement* element,
                                 gpointer context);
  static GstPadProbeReturn onTextBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer context);
  bool isAdaptive() const { return adaptive_demuxer_ != nullptr; }

  Screen* const screen_;
  SharedContext context_ = std::make_shared<Context>();
  GstRef<GstElement> pipeline_;
  GstRef<GstElement> audio_sink_;
  GstRef<GstElement> http_source_;       // of single files
  GstRef<GstElement> adaptive_demuxer_;  // of segmented media
  GstRef<GstElement> download_buffer_;   // of single files
  GstRef<GstElement> stream_queue_;      // of single files, after the demuxer
  GstClockTime fill_time_ = 0;           // the latest of `download_buffer_`
  bool is_transport_stream_ = false;
  bool is_program_stream_ = false;
  bool states_duration_ = false;
  GstClockTime start_offset_ = 0;  // the framework's time of the media's first frame
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_PLAYBIN_H_
