#include "platform/gstreamer/mse/mse_stream.h"

#include <limits>
#include <utility>

namespace vexa_gst {

namespace {

// Later times have no meaning to the framework.
constexpr uint64_t kMaxTimestamp = std::numeric_limits<int64_t>::max();

template <typename T>
GstRef<T> share(const GstRef<T>& object) {
  return GstRef<T>(object == nullptr ? nullptr : static_cast<T*>(gst_object_ref(object.get())));
}

GstRef<GstCaps> share(const GstRef<GstCaps>& caps) {
  return GstRef<GstCaps>(caps == nullptr ? nullptr : gst_caps_ref(caps.get()));
}

bool isSame(const GstRef<GstCaps>& one, const GstRef<GstCaps>& other) {
  if (one == nullptr || other == nullptr) {
    return one == other;
  }
  return gst_caps_is_equal(one.get(), other.get()) == TRUE;
}

MseCodec codecOf(const MseDescription& description) {
  return description.codec == nullptr ? MseCodec::kUnknown : description.codec->codec;
}

// Lets `source`, running or not, begin a new segment at `start`.
bool seekSource(GstElement* source, GstClockTime start) {
  constexpr auto kFlags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
  return gst_element_send_event(
             source, gst_event_new_seek(1.0, GST_FORMAT_TIME, kFlags, GST_SEEK_TYPE_SET,
                                        static_cast<gint64>(start), GST_SEEK_TYPE_SET, -1)) == TRUE;
}

void dispose(GstElement* element) {
  gst_element_set_locked_state(element, TRUE);
  gst_element_set_state(element, GST_STATE_NULL);
  GstRef<GstElement> parent(GST_ELEMENT(gst_object_get_parent(GST_OBJECT(element))));
  if (parent != nullptr) {
    gst_bin_remove(GST_BIN(parent.get()), element);
  }
}

}  // namespace

MseStream::MseStream(VexaMseFrameType_e kind, size_t max_bytes, std::function<void()> changed)
    : kind_(kind), changed_(std::move(changed)), queue_(max_bytes) {}

MseStream::State MseStream::state() {
  vexa::MutexLock lock(mutex_);
  State state;
  state.fill = queue_.fill();
  state.is_expected = !is_disabled_ && (description_.codec != nullptr || was_fed_);
  state.is_end_marked = is_end_marked_;
  state.has_branch = bin_ != nullptr;
  state.wants_branch = bin_ == nullptr && !queue_.empty() && !is_flushing_;
  state.wants_decoder = wants_decoder_ && !is_flushing_;
  state.wants_restart = is_end_sent_ && !queue_.empty() && !is_flushing_;
  state.has_output = has_output_;
  state.was_fed = was_fed_;
  return state;
}

// --- Feeding ---

bool MseStream::describe(int engine_codec, int rate, int channels) {
  const MseCodecRow* const codec = findMseCodec(kind_, engine_codec);
  if (codec == nullptr) {
    return false;
  }
  vexa::MutexLock lock(mutex_);
  description_ = {codec, rate, channels};
  is_format_known_ = false;
  is_disabled_ = false;
  return true;
}

// False for a frame that cannot be played. The first frame of a description completes it.
bool MseStream::acceptFormat(const VexaMseFrame& frame) {
  frame_.parse(codecOf(description_), frame.data, frame.size);
  if (!frame_.isPlausible()) {
    return false;
  }
  if (is_format_known_) {
    return true;
  }
  GstRef<GstCaps> format;
  if (!frame_.describe(description_, &format)) {
    return false;
  }
  // An equal format stays the same object, and the branch stays as it is.
  if (!isSame(format, format_)) {
    format_ = std::move(format);
  }
  is_format_known_ = true;
  return true;
}

// The frame that `acceptFormat` has parsed.
bool MseStream::enqueue(uint64_t timestamp) {
  GstRef<GstBuffer> buffer = frame_.copy();
  if (buffer == nullptr) {
    return false;
  }
  GST_BUFFER_PTS(buffer.get()) = timestamp;
  queue_.push({std::move(buffer), share(format_)}, timestamp);
  was_fed_ = true;
  is_end_marked_ = false;
  return true;
}

// A frame that cannot be played counts as taken: the browser would append it again and again.
bool MseStream::append(const VexaMseFrame& frame) {
  if (frame.data == nullptr || frame.size == 0 || frame.timestamp > kMaxTimestamp) {
    return false;
  }
  bool is_taken = true;
  bool has_changed = false;
  bool is_awaited = false;
  {
    vexa::MutexLock lock(mutex_);
    if (is_disabled_) {
      return true;
    }
    is_taken = queue_.admits(frame.size);
    if (is_taken && acceptFormat(frame)) {
      is_taken = enqueue(frame.timestamp);
    }
    has_changed = noteFill();
    is_awaited = needs_data_ && !queue_.empty();
  }
  if (is_awaited) {
    feed();
  }
  if (has_changed) {
    changed_();
  }
  return is_taken;
}

void MseStream::flush() {
  vexa::MutexLock lock(mutex_);
  queue_.clear();
  noted_fill_ = Fill::kEmpty;
  was_fed_ = false;
  is_flushing_ = true;
  is_disabled_ = false;
  is_end_marked_ = false;
}

void MseStream::forgetDescription() {
  vexa::MutexLock lock(mutex_);
  description_ = {};
  is_format_known_ = false;
}

void MseStream::markEnd() {
  {
    vexa::MutexLock lock(mutex_);
    is_end_marked_ = true;
    if (!needs_data_) {
      return;
    }
  }
  feed();
}

void MseStream::resume() {
  {
    vexa::MutexLock lock(mutex_);
    is_flushing_ = false;
    if (!needs_data_) {
      return;
    }
  }
  feed();
}

bool MseStream::noteFill() {
  const Fill fill = queue_.fill();
  return std::exchange(noted_fill_, fill) != fill;
}

// Hands the next frame to the pipeline, or the end where there is one.
void MseStream::feed() {
  vexa::MutexLock order(feed_mutex_);
  GstRef<GstElement> source;
  GstRef<GstBuffer> buffer;
  bool is_end = false;
  bool has_changed = false;
  {
    vexa::MutexLock lock(mutex_);
    needs_data_ = true;
    if (source_ == nullptr || is_flushing_ || is_end_sent_ || is_draining_ || wants_decoder_) {
      return;
    }
    if (queue_.empty()) {
      if (!is_end_marked_) {
        return;
      }
      is_end = is_end_sent_ = true;
    } else if (queue_.front().format == decoder_format_) {
      buffer = queue_.pop().buffer;
      has_changed = noteFill();
    } else if (has_output_) {
      is_end = is_draining_ = true;
    } else {
      wants_decoder_ = has_changed = true;
    }
    needs_data_ = false;
    source = share(source_);
  }
  if (buffer != nullptr) {
    gst_app_src_push_buffer(GST_APP_SRC(source.get()), buffer.release());
  }
  if (is_end) {
    gst_app_src_end_of_stream(GST_APP_SRC(source.get()));
  }
  if (has_changed) {
    changed_();
  }
}

// --- Streaming threads ---

void MseStream::onNeedData(GstAppSrc* /*source*/, guint /*length*/, gpointer stream) {
  static_cast<MseStream*>(stream)->feed();
}

// Where to go on is the feeding thread's affair.
gboolean MseStream::onSeekData(GstAppSrc* /*source*/, guint64 /*offset*/, gpointer /*stream*/) {
  return TRUE;
}

void MseStream::onPadAdded(GstElement* /*decoder*/, GstPad* pad, gpointer entry) {
  auto* const sink_bin = static_cast<GstPad*>(entry);
  if (gst_pad_is_linked(sink_bin) == FALSE) {
    gst_pad_link(pad, sink_bin);
  }
}

GstPadProbeReturn MseStream::onDecoded(GstPad* /*pad*/, GstPadProbeInfo* info, gpointer data) {
  auto& stream = *static_cast<MseStream*>(data);
  if ((GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) != 0) {
    stream.has_output_ = true;
    return GST_PAD_PROBE_OK;
  }
  if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) != GST_EVENT_EOS) {
    return GST_PAD_PROBE_OK;
  }
  {
    // The end of a format only: the sink must not receive it.
    vexa::MutexLock lock(stream.mutex_);
    if (!stream.is_draining_) {
      return GST_PAD_PROBE_OK;
    }
    stream.is_draining_ = false;
    stream.wants_decoder_ = true;
  }
  stream.changed_();
  return GST_PAD_PROBE_DROP;
}

// --- Event thread ---

bool MseStream::build(GstBin* pipeline, GstElement* sink_bin, GstClockTime start) {
  bin_.reset(GST_ELEMENT(gst_object_ref_sink(gst_bin_new(nullptr))));
  gst_bin_add(GST_BIN(bin_.get()), sink_bin);
  entry_.reset(gst_element_get_static_pad(sink_bin, "sink"));
  gst_pad_add_probe(
      entry_.get(),
      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
      onDecoded, this, nullptr);
  gst_bin_add(pipeline, bin_.get());
  return addDecoder(start) && gst_element_sync_state_with_parent(bin_.get()) == TRUE;
}

bool MseStream::addDecoder(GstClockTime start) {
  GstRef<GstElement> source = makeElement("appsrc");
  decoder_ = makeElement("decodebin");
  if (source == nullptr || decoder_ == nullptr) {
    return false;
  }
  GstRef<GstCaps> format;
  {
    vexa::MutexLock lock(mutex_);
    if (queue_.empty()) {
      return false;
    }
    format = share(queue_.front().format);
  }
  g_object_set(source.get(), "format", GST_FORMAT_TIME, nullptr);
  auto* const app_source = GST_APP_SRC(source.get());
  gst_app_src_set_stream_type(app_source, GST_APP_STREAM_TYPE_SEEKABLE);
  gst_app_src_set_caps(app_source, format.get());
  GstAppSrcCallbacks callbacks = {onNeedData, nullptr, onSeekData, {}};
  gst_app_src_set_callbacks(app_source, &callbacks, this, nullptr);
  g_signal_connect_data(
      decoder_.get(), "pad-added", G_CALLBACK(onPadAdded), gst_object_ref(entry_.get()),
      [](gpointer entry, GClosure*) { gst_object_unref(entry); }, static_cast<GConnectFlags>(0));
  gst_bin_add_many(GST_BIN(bin_.get()), source.get(), decoder_.get(), nullptr);
  if (gst_element_link(source.get(), decoder_.get()) == FALSE) {
    return false;
  }
  // Kept by the source until it starts: its first segment begins there.
  gst_element_set_state(source.get(), GST_STATE_READY);
  if (start > 0 && !seekSource(source.get(), start)) {
    return false;
  }
  has_output_ = false;
  vexa::MutexLock lock(mutex_);
  source_ = std::move(source);
  decoder_format_ = std::move(format);
  needs_data_ = is_end_sent_ = is_draining_ = wants_decoder_ = false;
  return true;
}

bool MseStream::rebuildDecoder(GstClockTime start) {
  removeDecoder();
  if (!addDecoder(start)) {
    return false;
  }
  GstRef<GstElement> source;
  {
    vexa::MutexLock lock(mutex_);
    source = share(source_);
  }
  return gst_element_sync_state_with_parent(decoder_.get()) == TRUE &&
         gst_element_sync_state_with_parent(source.get()) == TRUE;
}

void MseStream::removeDecoder() {
  GstRef<GstElement> source;
  {
    vexa::MutexLock lock(mutex_);
    source = std::move(source_);
    decoder_format_.reset();
    needs_data_ = is_end_sent_ = is_draining_ = wants_decoder_ = false;
  }
  // From the back: a thread that is inside the decoder comes out, and the source can stop.
  if (decoder_ != nullptr) {
    dispose(decoder_.get());
  }
  if (source != nullptr) {
    dispose(source.get());
  }
  decoder_.reset();
}

bool MseStream::flushBranch(GstClockTime start) {
  GstRef<GstElement> source;
  {
    vexa::MutexLock lock(mutex_);
    if (source_ == nullptr || wants_decoder_) {
      return false;
    }
    source = share(source_);
    is_flushing_ = true;
    is_end_sent_ = is_draining_ = false;
  }
  if (gst_pad_is_linked(entry_.get()) == FALSE || !seekSource(source.get(), start)) {
    return false;
  }
  has_output_ = false;
  return true;
}

void MseStream::remove() {
  if (bin_ == nullptr) {
    return;
  }
  dispose(bin_.get());
  removeDecoder();
  entry_.reset();
  bin_.reset();
}

void MseStream::disable() {
  vexa::MutexLock lock(mutex_);
  queue_.clear();
  noted_fill_ = Fill::kEmpty;
  is_disabled_ = true;
}

bool MseStream::owns(GstObject* source) const {
  return bin_ != nullptr && gst_object_has_as_ancestor(source, GST_OBJECT(bin_.get())) == TRUE;
}

}  // namespace vexa_gst
