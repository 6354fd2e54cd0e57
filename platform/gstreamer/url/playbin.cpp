#include "platform/gstreamer/url/playbin.h"

#include <utility>

#include "platform/gstreamer/base/audio_sink.h"
#include "platform/gstreamer/base/diagnostics.h"
#include "platform/gstreamer/url/download_gap.h"
#include "platform/gstreamer/url/playlist_guard.h"
#include "platform/gstreamer/url/ttml_parser.h"
#include "platform/gstreamer/url/vtt_parser.h"

namespace vexa_gst {

namespace {

// Flags of playbin3: video 1, audio 2, text 4, volume in software 0x10, download 0x80,
// deinterlacing 0x200. Without the download flag short HTTP clips lose their end of stream now and
// then.
constexpr int kPlayFlags = 0x297;
constexpr int kVideoFlag = 1;
constexpr int kAudioFlag = 2;
constexpr int kDownloadFlag = 0x80;

// Where a download buffer counts as full, and its limit besides `Buffering::wantedTime`.
constexpr gint kFullPercent = 99;  // Unit: percent.
constexpr guint kFillBytes = 4 * 1024 * 1024;

// The pipeline's threads hold the context through these.
template <typename Context>
gpointer share(const std::shared_ptr<Context>& context) {
  return new std::shared_ptr<Context>(context);
}

int playFlags(const Playbin::Options& options) {
  return kPlayFlags &
         ~((options.kinds.video ? 0 : kVideoFlag) | (options.kinds.audio ? 0 : kAudioFlag) |
           (options.keeps_file ? 0 : kDownloadFlag));
}

bool isA(GstElement* element, const char* factory_name) {
  const GstElementFactory* factory = gst_element_get_factory(element);
  return factory != nullptr && g_str_equal(GST_OBJECT_NAME(factory), factory_name) != FALSE;
}

bool hasCaps(GstElement* sink) {
  GstRef<GstPad> pad(sink == nullptr ? nullptr : gst_element_get_static_pad(sink, "sink"));
  return pad != nullptr && GstRef<GstCaps>(gst_pad_get_current_caps(pad.get())) != nullptr;
}

std::shared_ptr<GstElement> hold(GstElement* element) {
  return {GST_ELEMENT(gst_object_ref(element)), GstRelease()};
}

// It reports each fall below full: `Buffering` decides what that means.
void setUpDownload(GstElement* download_buffer) {
  g_object_set(download_buffer, "max-size-bytes", kFillBytes, "max-size-time",
               Buffering().wantedTime(), "low-percent", kFullPercent, "high-percent", kFullPercent,
               nullptr);
  watchGaps(download_buffer);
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

bool isOfInterest(GstMessage* message) {
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_STATE_CHANGED:
      return GST_IS_PIPELINE(GST_MESSAGE_SRC(message)) != FALSE;
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_EOS:
    case GST_MESSAGE_ASYNC_DONE:
    case GST_MESSAGE_BUFFERING:
    case GST_MESSAGE_STREAM_COLLECTION:
    case GST_MESSAGE_STREAMS_SELECTED:
    case GST_MESSAGE_TAG:
    case GST_MESSAGE_ELEMENT:
    case GST_MESSAGE_DURATION_CHANGED:
    case GST_MESSAGE_LATENCY:
    case GST_MESSAGE_CLOCK_LOST:
      return true;
    default:
      return false;
  }
}

// Nothing comes of these before the first frame. Each one that wakes the player's thread takes time
// from the threads that make that frame.
bool waitsForPreroll(GstMessageType type) {
  return type == GST_MESSAGE_STATE_CHANGED || type == GST_MESSAGE_STREAM_COLLECTION ||
         type == GST_MESSAGE_STREAMS_SELECTED || type == GST_MESSAGE_TAG ||
         type == GST_MESSAGE_DURATION_CHANGED || type == GST_MESSAGE_LATENCY;
}

// Elements are being added, started or stopped.
bool isActivity(GstMessageType type) {
  return type == GST_MESSAGE_STATE_CHANGED || type == GST_MESSAGE_STREAM_STATUS ||
         type == GST_MESSAGE_STRUCTURE_CHANGE || type == GST_MESSAGE_STREAM_COLLECTION;
}

}  // namespace

std::unique_ptr<Playbin> Playbin::create(const Options& options, Screen* screen,
                                         PlaybinEvents events) {
  std::unique_ptr<Playbin> playbin(new Playbin(screen));
  playbin->context_->events = std::move(events);
  playbin->context_->http = options.http;
  return playbin->build(options) ? std::move(playbin) : nullptr;
}

bool Playbin::build(const Options& options) {
  registerTtmlParser();
  registerVttParser();
  pipeline_ = makeElement("playbin3");
  audio_sink_ = makeAudioSink();
  if (pipeline_ == nullptr || audio_sink_ == nullptr) {
    return false;
  }
  // playbin3 converts before any sink.
  GstElement* video_sink = screen_->makeSink(Screen::Conversion::kBeforeSink);
  GstElement* text_sink = gst_element_factory_make("fakesink", nullptr);
  if (video_sink == nullptr || text_sink == nullptr) {
    return false;
  }
  g_object_set(pipeline_.get(), "uri", options.uri.c_str(), "flags", playFlags(options),
               "video-sink", video_sink, "audio-sink", audio_sink_.get(), "text-sink", text_sink,
               nullptr);
  setVolume(options.volume);
  GstRef<GstPad> text_pad(gst_element_get_static_pad(text_sink, "sink"));
  gst_pad_add_probe(text_pad.get(), GST_PAD_PROBE_TYPE_BUFFER, onTextBuffer, share(context_),
                    [](gpointer data) { delete static_cast<SharedContext*>(data); });
  connect();
  return true;
}

void Playbin::connect() {
  const GClosureNotify release_closure = [](gpointer data, GClosure*) {
    delete static_cast<SharedContext*>(data);
  };
  const GDestroyNotify release_context = [](gpointer data) {
    delete static_cast<SharedContext*>(data);
  };
  g_signal_connect_data(pipeline_.get(), "source-setup", G_CALLBACK(onSourceSetup), share(context_),
                        release_closure, static_cast<GConnectFlags>(0));
  g_signal_connect_data(pipeline_.get(), "deep-element-added", G_CALLBACK(onDeepElementAdded),
                        share(context_), release_closure, static_cast<GConnectFlags>(0));
  GstRef<GstBus> bus(gst_element_get_bus(pipeline_.get()));
  gst_bus_set_sync_handler(bus.get(), onBusMessage, share(context_), release_context);
}

bool Playbin::start() {
  return gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
}

std::shared_ptr<PipelineTeardown> Playbin::release(bool is_loading) {
  screen_->releaseSink();
  return std::make_shared<PipelineTeardown>(std::move(pipeline_), context_->activity, is_loading);
}

// --- Threads of the pipeline ---

// Takes the message over.
GstBusSyncReply Playbin::onBusMessage(GstBus* /*bus*/, GstMessage* message, gpointer context) {
  Context& shared = **static_cast<SharedContext*>(context);
  std::shared_ptr<GstMessage> held(message, GstRelease());
  const GstMessageType type = GST_MESSAGE_TYPE(message);
  if (isActivity(type)) {
    shared.activity->note();
  }
  if (type == GST_MESSAGE_ASYNC_DONE) {
    shared.has_prerolled = true;
  }
  if (isOfInterest(message)) {
    shared.events.message(std::move(held), shared.seek_number,
                          !shared.has_prerolled && waitsForPreroll(type));
  }
  return GST_BUS_DROP;
}

// An error that goes through the bins on its way fails their changes of state. What a source has
// sent before it failed can be played all the same, so its errors take a bus of their own.
void Playbin::watchErrors(GstElement* source, const SharedContext& context) {
  GstRef<GstBus> bus(gst_bus_new());
  auto* const watch = new SourceWatch{context, GstRef<GstBus>(gst_element_get_bus(source))};
  gst_bus_set_sync_handler(bus.get(), onSourceMessage, watch,
                           [](gpointer data) { delete static_cast<SourceWatch*>(data); });
  gst_element_set_bus(source, bus.get());
}

GstBusSyncReply Playbin::onSourceMessage(GstBus* bus, GstMessage* message, gpointer watch) {
  auto& shared = *static_cast<SourceWatch*>(watch);
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    return onBusMessage(bus, message, &shared.context);
  }
  gst_bus_post(shared.bin.get(), message);
  return GST_BUS_DROP;
}

void Playbin::onSourceSetup(GstElement* /*playbin*/, GstElement* source, gpointer context) {
  const Context& shared = **static_cast<SharedContext*>(context);
  applyHttpSettings(source, shared.http);
  shared.activity->fetch_guard->watchSource(source);
  shared.activity->setSource(source);
  if (hasProperty(source, "user-agent")) {
    shared.events.element(hold(source));
  }
}

void Playbin::onDeepElementAdded(GstBin* /*bin*/, GstBin* sub_bin, GstElement* element,
                                 gpointer context) {
  const Context& shared = **static_cast<SharedContext*>(context);
  shared.activity->note();
  if (GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SOURCE) &&
      hasProperty(element, "user-agent")) {
    watchErrors(element, *static_cast<SharedContext*>(context));
  } else if (isA(element, "urisourcebin")) {
    startDecoder(sub_bin);
    EosGate::watch(shared.activity->eos_gate, element);
  } else if (isA(element, "typefind")) {
    TypefindGuard::watch(shared.activity->typefind_guard, element);
    DownloadFile::watch(shared.download_file, element);
    FoundType::watch(shared.found_type, element);
  } else if (hasProperty(element, kLevelProperty)) {
    guardPlaylist(element, shared.activity->fetch_guard);
    shared.events.element(hold(element));
  } else if (isA(element, "downloadbuffer")) {
    setUpDownload(element);
    shared.download_file->setUp(element);
    shared.found_type->setDownloaded();
    shared.events.element(hold(element));
  } else if (isA(element, "multiqueue") || isA(element, "tsdemux") || isA(element, "qtdemux") ||
             isA(element, "mpegpsdemux")) {
    shared.events.element(hold(element));
  }
}

GstPadProbeReturn Playbin::onTextBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer context) {
  const Context& shared = **static_cast<SharedContext*>(context);
  Cue cue;
  if (readCue(pad, GST_PAD_PROBE_INFO_BUFFER(info), &cue)) {
    shared.events.cue(takeText(gst_pad_get_stream_id(pad)), cue);
  }
  return GST_PAD_PROBE_OK;
}

// --- Elements and states ---

void Playbin::addElement(GstElement* element) {
  if (hasProperty(element, kLevelProperty)) {
    adaptive_demuxer_.reset(GST_ELEMENT(gst_object_ref(element)));
    states_duration_ = true;
  } else if (isA(element, "qtdemux")) {
    states_duration_ = true;
  } else if (isA(element, "downloadbuffer")) {
    download_buffer_.reset(GST_ELEMENT(gst_object_ref(element)));
  } else if (isA(element, "multiqueue")) {
    stream_queue_.reset(GST_ELEMENT(gst_object_ref(element)));
  } else if (isA(element, "tsdemux")) {
    is_transport_stream_ = true;
  } else if (isA(element, "mpegpsdemux")) {
    is_program_stream_ = true;
  } else {
    http_source_.reset(GST_ELEMENT(gst_object_ref(element)));
  }
}

bool Playbin::reach(GstState wanted) {
  GstState current = GST_STATE_NULL;
  GstState pending = GST_STATE_VOID_PENDING;
  gst_element_get_state(pipeline_.get(), &current, &pending, 0);
  if (pending == GST_STATE_VOID_PENDING && current != wanted) {
    gst_element_set_state(pipeline_.get(), wanted);
    gst_element_get_state(pipeline_.get(), &current, &pending, 0);
  }
  return pending == GST_STATE_VOID_PENDING && current == wanted;
}

void Playbin::pause() { gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED); }

// A new clock is chosen on the way to playing.
void Playbin::restartClock() {
  gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
  gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
}

void Playbin::setVolume(int percent) {
  g_object_set(pipeline_.get(), "volume", percent / 100.0, nullptr);
}

void Playbin::setMute(bool mute) {
  g_object_set(pipeline_.get(), "mute", mute ? TRUE : FALSE, nullptr);
}

bool Playbin::selectStreams(const std::vector<std::string>& ids) {
  GList* list = nullptr;
  for (const std::string& id : ids) {
    list = g_list_append(list, const_cast<char*>(id.c_str()));
  }
  const bool sent =
      gst_element_send_event(pipeline_.get(), gst_event_new_select_streams(list)) == TRUE;
  g_list_free(list);
  return sent;
}

// --- Seeks ---

bool Playbin::seek(GstClockTime position, double rate) {
  // The number distinguishes messages posted before this seek from later ones.
  ++context_->seek_number;
  GST_DEBUG_OBJECT(pipeline_.get(), "seek to %" GST_TIME_FORMAT ", rate %g",
                   GST_TIME_ARGS(position), rate);
  GstClockTime present = 0;
  const bool is_playing = this->position(&present);
  if (sendSeek(position, rate)) {
    return true;
  }
  // Demuxers of segmented media have dropped what they had by then.
  if (isAdaptive() && is_playing) {
    sendSeek(present, rate);
  }
  return false;
}

bool Playbin::sendSeek(GstClockTime position, double rate) {
  constexpr auto kFlags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
  const auto time = static_cast<gint64>(position + start_offset_);
  // Every sink passes a seek of the pipeline on. Demuxers of segmented media take each for a new
  // one, which fails or never returns while the first is changing to another period.
  GstRef<GstElement> sink = screen_->sink();
  GstElement* target = pipeline_.get();
  if (isAdaptive()) {
    target = hasCaps(sink.get()) ? sink.get() : audio_sink_.get();
  }
  // The stop is set on every seek, -1 for the end: left alone, it would keep the position where
  // the last backward playback began.
  return rate > 0 ? gst_element_seek(target, rate, GST_FORMAT_TIME, kFlags, GST_SEEK_TYPE_SET, time,
                                     GST_SEEK_TYPE_SET, -1) == TRUE
                  : gst_element_seek(target, rate, GST_FORMAT_TIME, kFlags, GST_SEEK_TYPE_SET, 0,
                                     GST_SEEK_TYPE_SET, time) == TRUE;
}

bool Playbin::isSeekable() {
  gint64 start = 0;
  gint64 end = 0;
  return seekableRange(&start, &end);
}

bool Playbin::seekableRange(gint64* start, gint64* end) {
  GstRef<GstQuery> query(gst_query_new_seeking(GST_FORMAT_TIME));
  if (gst_element_query(pipeline_.get(), query.get()) == FALSE) {
    return false;
  }
  gboolean seekable = FALSE;
  *start = 0;
  *end = -1;
  gst_query_parse_seeking(query.get(), nullptr, &seekable, start, end);
  return seekable == TRUE;
}

}  // namespace vexa_gst
