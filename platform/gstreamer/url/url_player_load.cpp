// From a URL to a prerolled pipeline, and back.
#include <gst/video/video.h>

#include <utility>

#include "platform/gstreamer/base/audio_sink.h"
#include "platform/gstreamer/base/framework.h"
#include "platform/gstreamer/url/url_player.h"

namespace vexa_gst {

namespace {

// Flags of playbin3: video 1, audio 2, text 4, volume in software 0x10, download 0x80. Without the
// download flag short HTTP clips lose their end of stream now and then.
constexpr int kPlayFlags = 0x97;

// The smallest activity of a duration that is told. Unit: nanoseconds.
constexpr GstClockTime kDurationStep = 10 * GST_MSECOND;

// The pipeline's threads hold the context through these.
template <typename Context>
gpointer share(const std::shared_ptr<Context>& context) {
  return new std::shared_ptr<Context>(context);
}

bool isA(GstElement* element, const char* factory_name) {
  const GstElementFactory* factory = gst_element_get_factory(element);
  return factory != nullptr && g_str_equal(GST_OBJECT_NAME(factory), factory_name) != FALSE;
}

// To be called for a source that has been added and not started. uridecodebin3 starts the source
// first and its decoder, in the same bin, afterwards; what arrives in between is refused for good,
// and the media never preroll.
void startDecoder(GstBin* bin) {
  GstIterator* const elements = gst_bin_iterate_elements(bin);
  gst_iterator_foreach(
      elements,
      [](const GValue* item, gpointer) {
        auto* const element = static_cast<GstElement*>(g_value_get_object(item));
        if (isA(element, "decodebin3")) {
          gst_element_set_state(element, GST_STATE_PAUSED);
        }
      },
      nullptr);
  gst_iterator_free(elements);
}

}  // namespace

bool UrlPlayer::load(const char* url) {
  if (url == nullptr || url[0] == '\0') {
    return false;
  }
  const std::string uri = mediaUri(url);
  if (uri.empty()) {
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  return beginLoad(uri);
}

bool UrlPlayer::beginLoad(const std::string& uri) {
  if (is_shut_down_) {
    return false;
  }
  // After `stop` nothing is left to be dropped, and its report may still be on its way.
  if (phase_ != Phase::kIdle) {
    ++load_;
  }
  releasePipeline();
  removeCueTracks();
  uri_ = uri;
  if (!buildPipeline(uri_)) {
    releasePipeline();
    phase_ = Phase::kIdle;
    return false;
  }
  phase_ = Phase::kLoading;
  reported_ = {};
  wants_play_ = false;
  passes_left_ = passes_;
  last_progress_at_ = Clock::now();
  reportState(VEXA_MEDIA_PLAYER_STATE_LOADING);
  loop_.setTicking(true);
  if (gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
    // The reason is a message that is queued already; this comes behind it, should there be none.
    loop_.post([this, load = load_.load()] {
      std::lock_guard<std::mutex> late_lock(mutex_);
      if (load == load_ && phase_ == Phase::kLoading) {
        fail(VEXA_MEDIA_ERROR_FORMAT);
      }
    });
  }
  return true;
}

bool UrlPlayer::buildPipeline(const std::string& uri) {
  pipeline_ = makeElement("playbin3");
  audio_sink_ = makeAudioSink();
  if (pipeline_ == nullptr || audio_sink_ == nullptr) {
    return false;
  }
  GstElement* video_sink = screen_.makeSink();
  GstElement* text_sink = gst_element_factory_make("fakesink", nullptr);
  if (video_sink == nullptr || text_sink == nullptr) {
    return false;
  }
  context_ = std::make_shared<PipelineContext>();
  context_->player = weak_from_this();
  context_->load = load_;
  context_->http = http_;
  g_object_set(pipeline_.get(), "uri", uri.c_str(), "flags", kPlayFlags, "video-sink", video_sink,
               "audio-sink", audio_sink_.get(), "text-sink", text_sink, "volume", volume_ / 100.0,
               nullptr);
  GstRef<GstPad> text_pad(gst_element_get_static_pad(text_sink, "sink"));
  gst_pad_add_probe(text_pad.get(), GST_PAD_PROBE_TYPE_BUFFER, onTextBuffer, share(context_),
                    [](gpointer data) { delete static_cast<decltype(context_)*>(data); });
  connectPipeline();
  return true;
}

void UrlPlayer::connectPipeline() {
  const GClosureNotify release_closure = [](gpointer data, GClosure*) {
    delete static_cast<decltype(context_)*>(data);
  };
  const GDestroyNotify release = [](gpointer data) {
    delete static_cast<decltype(context_)*>(data);
  };
  g_signal_connect_data(pipeline_.get(), "source-setup", G_CALLBACK(onSourceSetup), share(context_),
                        release_closure, static_cast<GConnectFlags>(0));
  g_signal_connect_data(pipeline_.get(), "deep-element-added", G_CALLBACK(onDeepElementAdded),
                        share(context_), release_closure, static_cast<GConnectFlags>(0));
  GstRef<GstBus> bus(gst_element_get_bus(pipeline_.get()));
  gst_bus_set_sync_handler(bus.get(), onBusMessage, share(context_), release);
}

// Runs `step` for an element that the pipeline has made. By way of the event loop: the signals may
// come from inside `load`, which holds the lock.
void UrlPlayer::postElement(gpointer context, GstElement* element,
                            void (UrlPlayer::*step)(GstElement*)) {
  const auto& shared = *static_cast<std::shared_ptr<PipelineContext>*>(context);
  const std::shared_ptr<UrlPlayer> player = shared->player.lock();
  if (player == nullptr) {
    return;
  }
  player->loop_.post(
      [raw = player.get(), load = shared->load, step,
       held = std::shared_ptr<GstElement>(GST_ELEMENT(gst_object_ref(element)), GstRelease())] {
        std::lock_guard<std::mutex> lock(raw->mutex_);
        if (load == raw->load_ && raw->pipeline_ != nullptr) {
          (raw->*step)(held.get());
        }
      });
}

void UrlPlayer::onSourceSetup(GstElement* /*playbin*/, GstElement* source, gpointer context) {
  const auto& shared = *static_cast<std::shared_ptr<PipelineContext>*>(context);
  applyHttpSettings(source, shared->http);
  shared->activity->setSource(source);
  if (hasProperty(source, "user-agent")) {
    postElement(context, source, &UrlPlayer::onSource);
  }
}

void UrlPlayer::onSource(GstElement* source) {
  http_source_.reset(GST_ELEMENT(gst_object_ref(source)));
}

void UrlPlayer::onDeepElementAdded(GstBin* /*bin*/, GstBin* sub_bin, GstElement* element,
                                   gpointer context) {
  const GstElementFactory* factory = gst_element_get_factory(element);
  if (factory == nullptr) {
    return;
  }
  const std::string name = GST_OBJECT_NAME(factory);
  const auto& shared = *static_cast<std::shared_ptr<PipelineContext>*>(context);
  shared->activity->note();
  if (name == "urisourcebin") {
    startDecoder(sub_bin);
    EosGate::watch(shared->activity->eos_gate, element);
  } else if (name == "typefind") {
    TypefindGuard::watch(shared->activity->typefind_guard, element);
  } else if (name == "tsdemux" || name == "qtdemux" ||
             hasProperty(element, "current-level-time-video")) {
    postElement(context, element, &UrlPlayer::onElement);
  }
}

void UrlPlayer::onElement(GstElement* element) {
  if (hasProperty(element, "current-level-time-video")) {
    adaptive_demuxer_.reset(GST_ELEMENT(gst_object_ref(element)));
    tells_duration_ = true;
    return;
  }
  const bool is_mp4 = isA(element, "qtdemux");
  tells_duration_ = tells_duration_ || is_mp4;
  is_transport_stream_ = is_transport_stream_ || !is_mp4;
}

// Cues pass here before they wait for their time, so the page and the overlay know them early.
GstPadProbeReturn UrlPlayer::onTextBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer context) {
  const auto& shared = *static_cast<std::shared_ptr<PipelineContext>*>(context);
  Cue cue;
  const std::shared_ptr<UrlPlayer> player = shared->player.lock();
  const bool is_current = player != nullptr && player->load_ == shared->load;
  if (!is_current || !readCue(pad, GST_PAD_PROBE_INFO_BUFFER(info), &cue)) {
    return GST_PAD_PROBE_OK;
  }
  player->screen_.subtitles().addInBand(cue);
  const std::string stream_id = takeText(gst_pad_get_stream_id(pad));
  player->loop_.post([raw = player.get(), load = shared->load, stream_id, cue] {
    std::lock_guard<std::mutex> lock(raw->mutex_);
    if (load == raw->load_ && raw->pipeline_ != nullptr) {
      raw->onCue(stream_id, cue);
    }
  });
  return GST_PAD_PROBE_OK;
}

// Leaves nothing of the present load but its reports that were not delivered yet.
void UrlPlayer::releasePipeline() {
  loop_.setTicking(false);
  external_.reset();
  screen_.releaseSink();
  screen_.setHidden(false);
  screen_.subtitles().show(SubtitleOverlay::Source::kNone);
  screen_.subtitles().setExternal(nullptr);
  screen_.subtitles().setOrigin(0);
  http_source_.reset();
  adaptive_demuxer_.reset();
  audio_sink_.reset();
  if (pipeline_ != nullptr && context_ != nullptr) {
    last_teardown_ = PipelineTeardown::begin(std::move(pipeline_), context_->activity,
                                             phase_ == Phase::kLoading);
  }
  pipeline_.reset();
  context_.reset();
  is_transport_stream_ = false;
  tells_duration_ = false;
  streams_connected_ = false;
  is_buffering_ = false;
  pause_asked_ = false;
  buffer_levels_.clear();
  rate_ = 1.0;
  start_target_.reset();
  flight_ = {};
  origin_ = 0;
  last_position_ = GST_CLOCK_TIME_NONE;
  duration_ = GST_CLOCK_TIME_NONE;
  frame_size_ = {};
  start_date_.reset();
  told_init_data_.clear();
  http_status_ = kNoHttpStatus;
  missing_codecs_.clear();
  nothing_to_play_since_.reset();
  selection_awaited_since_.reset();
  last_progress_ = {};
  tracks_.clear();
  tracks_known_ = false;
  current_.fill(kNoTrack);
  hidden_.fill(false);
  selected_external_ = kNoTrack;
  subtitle_was_chosen_ = false;
  reported_cues_.clear();
  early_cues_.clear();
}

// The first frame of every stream is there. The viewer's choice of tracks comes first: playbin3
// accepts a selection from here on only, and a page that hears "loaded" finds it made.
void UrlPlayer::onPrerolled() {
  if (selection_awaited_since_) {
    return;
  }
  if (streams_connected_) {
    context_->activity->eos_gate->open();
  }
  if (!hasDecodedStream()) {
    // Streams without a decoder preroll by having nothing to show. Another may still be coming.
    if (!missing_codecs_.empty()) {
      fail(VEXA_MEDIA_ERROR_FORMAT);
    } else if (!nothing_to_play_since_) {
      nothing_to_play_since_ = Clock::now();
    }
    return;
  }
  const int audio = current_[slot(VEXA_MEDIA_PLAYER_TRACK_AUDIO)];
  const int text = current_[slot(VEXA_MEDIA_PLAYER_TRACK_SUBTITLE)];
  const int wanted_audio = tracks_.preferredAudio(preferences_, audio);
  const int wanted_text = tracks_.preferredSubtitle(preferences_, text);
  const bool is_text_in_band = wanted_text != text && wanted_text != kNoTrack;
  if (wanted_audio == audio && !is_text_in_band) {
    announceLoaded();
    return;
  }
  current_[slot(VEXA_MEDIA_PLAYER_TRACK_AUDIO)] = wanted_audio;
  current_[slot(VEXA_MEDIA_PLAYER_TRACK_SUBTITLE)] = wanted_text;
  selection_awaited_since_ = Clock::now();
  if (!sendSelection()) {
    announceLoaded();
  }
}

bool UrlPlayer::hasDecodedStream() {
  FrameSize size;
  if (screen_.frameSize(&size)) {
    return true;
  }
  GstRef<GstPad> pad(gst_element_get_static_pad(audio_sink_.get(), "sink"));
  return pad != nullptr && GstRef<GstCaps>(gst_pad_get_current_caps(pad.get())) != nullptr;
}

void UrlPlayer::announceLoaded() {
  selection_awaited_since_.reset();
  nothing_to_play_since_.reset();
  findOrigin();
  reportDurationIfGrown();
  reportSizeIfChanged();
  announceTracks();
  if (frame_size_.width > 0) {
    screen_.onPicture();
  }
  reportState(VEXA_MEDIA_PLAYER_STATE_LOADED);
  phase_ = Phase::kReady;
  applySubtitles();
  applyEarlyRequests();
  applyPlayState();
}

// What was asked for while the media was loading.
void UrlPlayer::applyEarlyRequests() {
  const bool has_seek = flight_.seeks_to_report > 0;
  if (!has_seek && !flight_.report_rate) {
    return;
  }
  const GstClockTime origin = rate_ < 0 && GST_CLOCK_TIME_IS_VALID(duration_) ? duration_ : 0;
  if (isSeekable() && launchSeek(start_target_.value_or(origin), rate_)) {
    if (has_seek) {
      reportState(VEXA_MEDIA_PLAYER_STATE_SEEKING);
    }
    return;
  }
  rate_ = 1.0;
  flight_.report_rate = false;
  flight_.is_active = true;
  finishFlight();
}

void UrlPlayer::announceTracks() {
  tracks_known_ = true;
  for (Track& track : external_before_load_) {
    tracks_.addExternal(std::move(track));
  }
  external_before_load_.clear();
  const int chosen = tracks_.indexOf(VEXA_MEDIA_PLAYER_TRACK_SUBTITLE, chosen_before_load_);
  if (chosen != kNoTrack) {
    chooseExternal(chosen);
  }
  chosen_before_load_.clear();
  for (const VexaMediaPlayerTrackType_e type :
       {VEXA_MEDIA_PLAYER_TRACK_VIDEO, VEXA_MEDIA_PLAYER_TRACK_AUDIO,
        VEXA_MEDIA_PLAYER_TRACK_SUBTITLE}) {
    if (!tracks_.ofType(type)->empty()) {
      reportTracks(type);
    }
  }
  announceCueTracks();
}

void UrlPlayer::reportSizeIfChanged() {
  FrameSize size;
  if (!screen_.frameSize(&size) || size == frame_size_) {
    return;
  }
  frame_size_ = size;
  emit([size](const VexaMediaPlayerCallbacks& to) {
    if (to.meta_data == nullptr) {
      return;
    }
    VexaMediaPlayerMetaData_t data{};
    data.type = VEXA_MEDIA_PLAYER_META_DATA_VIDEO_SIZE;
    data.width = size.width;
    data.height = size.height;
    data.pixel_aspect_ratio = size.pixel_aspect_ratio;
    to.meta_data(to.context, &data);
  });
}

// A transport stream estimates less after each seek; the first answer was the right one.
void UrlPlayer::reportDurationIfGrown() {
  gint64 answer = -1;
  if (gst_element_query_duration(pipeline_.get(), GST_FORMAT_TIME, &answer) == FALSE) {
    return;
  }
  if (answer <= 0) {
    return;
  }
  const auto duration = static_cast<GstClockTime>(answer);
  if (GST_CLOCK_TIME_IS_VALID(duration_) && duration < duration_ + kDurationStep) {
    return;
  }
  duration_ = duration;
  emit([duration](const VexaMediaPlayerCallbacks& to) {
    if (to.meta_data == nullptr) {
      return;
    }
    VexaMediaPlayerMetaData_t data{};
    data.type = VEXA_MEDIA_PLAYER_META_DATA_DURATION;
    data.duration = static_cast<double>(duration) / static_cast<double>(GST_SECOND);
    to.meta_data(to.context, &data);
  });
}

// Ends the load with its only error report.
void UrlPlayer::fail(VexaMediaError_e error) {
  if (phase_ == Phase::kFailed || phase_ == Phase::kIdle) {
    return;
  }
  releasePipeline();
  removeCueTracks();
  phase_ = Phase::kFailed;
  emit([error](const VexaMediaPlayerCallbacks& to) {
    if (to.error != nullptr) {
      to.error(to.context, error, VEXA_MEDIA_SUB_ERROR_NONE);
    }
  });
}

}  // namespace vexa_gst
