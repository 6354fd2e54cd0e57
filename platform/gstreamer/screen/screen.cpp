#include "platform/gstreamer/screen/screen.h"

#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gstreamer/base/diagnostics.h"
#include "platform/gstreamer/base/pad_insert.h"
#include "platform/gstreamer/screen/screen_image.h"
#include "platform/gstreamer/screen/screen_reader.h"
#include "vexa_screen.h"

namespace vexa_gst {

namespace {

// Larger rectangles would make the window's compositor allocate frames without bound.
constexpr int kMaxRectSize = 8192;

// A sink reports its first frame a moment before it gives it away.
constexpr std::chrono::milliseconds kFirstFrameTimeout{500};
constexpr std::chrono::milliseconds kPollInterval{5};

// All living screens, the one with the most recent frame last. Never destroyed: players may
// outlive the end of `main`.
struct Screens {
  vexa::Mutex mutex;
  std::vector<Screen*> living VEXA_GUARDED_BY(mutex);
  bool any_frame VEXA_GUARDED_BY(mutex) = false;
};
Screens& screens() {
  static Screens& all = *new Screens;
  return all;
}

int64_t frameTime(GstPad* pad, GstBuffer* buffer) {
  GstRef<GstEvent> event(gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0));
  if (event == nullptr || !GST_BUFFER_PTS_IS_VALID(buffer)) {
    return -1;
  }
  const GstSegment* segment = nullptr;
  gst_event_parse_segment(event.get(), &segment);
  const guint64 time = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
  return time == GST_CLOCK_TIME_NONE ? -1 : static_cast<int64_t>(time / GST_MSECOND);
}

// Telephones record upright films lying, and say so.
bool isTurned(GstEvent* event) {
  GstTagList* tags = nullptr;
  gst_event_parse_tag(event, &tags);
  const gchar* orientation = nullptr;
  return gst_tag_list_peek_string_index(tags, GST_TAG_IMAGE_ORIENTATION, 0, &orientation) == TRUE &&
         std::string_view(orientation) != "rotate-0";
}

GstElement* addElement(GstBin* bin, const char* factory) {
  GstElement* element = gst_element_factory_make(factory, nullptr);
  if (element != nullptr) {
    gst_bin_add(bin, element);
  }
  return element;
}

// Accepts any raw video in system memory: text can be drawn into it and an image made of it.
GstPadProbeReturn onNowhereQuery(GstPad* /*pad*/, GstPadProbeInfo* info, gpointer /*data*/) {
  GstQuery* const query = GST_PAD_PROBE_INFO_QUERY(info);
  if (GST_QUERY_TYPE(query) == GST_QUERY_ALLOCATION) {
    gst_query_add_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
    return GST_PAD_PROBE_HANDLED;
  }
  if (GST_QUERY_TYPE(query) != GST_QUERY_CAPS) {
    return GST_PAD_PROBE_OK;
  }
  GstCaps* filter = nullptr;
  gst_query_parse_caps(query, &filter);
  GstRef<GstCaps> caps(gst_caps_new_empty_simple("video/x-raw"));
  if (filter != nullptr) {
    caps.reset(gst_caps_intersect_full(filter, caps.get(), GST_CAPS_INTERSECT_FIRST));
  }
  gst_query_set_caps_result(query, caps.get());
  return GST_PAD_PROBE_HANDLED;
}

// Takes frames at their time, as a window does, and shows them to nobody. Later than 5 ms they are
// dropped, and the decoder is notified.
GstRef<GstElement> makeNowhere() {
  GstRef<GstElement> sink = makeElement("fakesink");
  if (sink == nullptr) {
    return nullptr;
  }
  g_object_set(sink.get(), "sync", TRUE, "qos", TRUE, "max-lateness", gint64{5} * GST_MSECOND,
               "processing-deadline", guint64{15} * GST_MSECOND, nullptr);
  GstRef<GstPad> pad(gst_element_get_static_pad(sink.get(), "sink"));
  gst_pad_add_probe(
      pad.get(),
      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM | GST_PAD_PROBE_TYPE_PUSH),
      onNowhereQuery, nullptr, nullptr);
  return sink;
}

std::atomic<bool> windows_allowed{true};

// Null where no window can be opened.
GstRef<GstElement> makeWindow() {
  const char* display = std::getenv("DISPLAY");
  if (!windows_allowed || display == nullptr || display[0] == '\0') {
    return nullptr;
  }
  GstRef<GstElement> window = makeElement("ximagesink");
  if (window == nullptr) {
    return nullptr;
  }
  if (gst_element_set_state(window.get(), GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
    gst_element_set_state(window.get(), GST_STATE_NULL);
    noteWarning(std::string("no window can be opened on the display ") + display +
                ": the video is not shown");
    return nullptr;
  }
  return window;
}

}  // namespace

Screen::Screen(std::function<void()> caps_changed) : caps_changed_(std::move(caps_changed)) {
  const vexa::MutexLock lock(screens().mutex);
  screens().living.insert(screens().living.begin(), this);
}

Screen::~Screen() {
  releaseSink();
  const vexa::MutexLock lock(screens().mutex);
  auto& living = screens().living;
  living.erase(std::remove(living.begin(), living.end(), this), living.end());
}

GstPadProbeReturn Screen::onBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer hooks) {
  const auto& shared = *static_cast<std::shared_ptr<Hooks>*>(hooks);
  const vexa::MutexLock lock(shared->mutex);
  if (shared->screen != nullptr) {
    shared->screen->subtitles_.onFrame(shared->upright.get(),
                                       frameTime(pad, GST_PAD_PROBE_INFO_BUFFER(info)));
  }
  return GST_PAD_PROBE_OK;
}

GstPadProbeReturn Screen::onEvent(GstPad* /*pad*/, GstPadProbeInfo* info, gpointer hooks) {
  const auto& shared = *static_cast<std::shared_ptr<Hooks>*>(hooks);
  GstEvent* const event = GST_PAD_PROBE_INFO_EVENT(info);
  const GstEventType type = GST_EVENT_TYPE(event);
  const bool turns = type == GST_EVENT_TAG && isTurned(event);
  if (type != GST_EVENT_CAPS && !turns) {
    return GST_PAD_PROBE_OK;
  }
  const vexa::MutexLock lock(shared->mutex);
  if (shared->screen == nullptr) {
    return GST_PAD_PROBE_OK;
  }
  if (turns) {
    insertTurn(shared);
  } else {
    shared->screen->caps_changed_();
  }
  return GST_PAD_PROBE_OK;
}

// Further tags, those that end the turn too, are for the element that turns.
void Screen::insertTurn(const std::shared_ptr<Hooks>& hooks) {
  if (hooks->is_turning) {
    return;
  }
  hooks->is_turning = true;
  GstRef<GstElement> convert = makeElement("videoconvert");  // not all formats can be turned
  GstRef<GstElement> turn = makeElement("videoflip");
  if (convert == nullptr || turn == nullptr) {
    noteWarning("the picture is not turned upright: no element that turns pictures");
    return;
  }
  gst_util_set_object_arg(G_OBJECT(turn.get()), "video-direction", "auto");
  GstPad* const frames = hooks->upright.get();
  if (insertBehind(frames, turn.get()) && insertBehind(frames, convert.get())) {
    hooks->upright.reset(gst_element_get_static_pad(turn.get(), "src"));
    addProbe(hooks->upright.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, onEvent, hooks);
  }
}

void Screen::addProbe(GstPad* pad, GstPadProbeType type, GstPadProbeCallback callback,
                      const std::shared_ptr<Hooks>& hooks) {
  gst_pad_add_probe(pad, type, callback, new std::shared_ptr<Hooks>(hooks),
                    [](gpointer data) { delete static_cast<std::shared_ptr<Hooks>*>(data); });
}

GstElement* Screen::makeSink(Conversion conversion) {
  releaseSink();
  const vexa::MutexLock lock(mutex_);
  GstElement* bin = gst_bin_new(nullptr);
  sink_.reset(GST_ELEMENT(gst_object_ref(bin)));
  GstRef<GstPad> input = addOutput(GST_BIN(bin));
  GstRef<GstPad> frames;
  if (input != nullptr && conversion == Conversion::kInSink) {
    GstElement* convert = addElement(GST_BIN(bin), "videoconvert");
    frames.reset(convert == nullptr ? nullptr : gst_element_get_static_pad(convert, "src"));
    const bool is_linked =
        convert != nullptr && gst_pad_link(frames.get(), input.get()) == GST_PAD_LINK_OK;
    input.reset(is_linked ? gst_element_get_static_pad(convert, "sink") : nullptr);
  }
  if (input == nullptr) {
    gst_object_unref(gst_object_ref_sink(bin));
    sink_.reset();
    return nullptr;
  }
  GstPad* const pad = gst_ghost_pad_new("sink", input.get());
  gst_element_add_pad(bin, pad);
  if (frames == nullptr) {
    frames.reset(GST_PAD(gst_proxy_pad_get_internal(GST_PROXY_PAD(pad))));
  }
  hooks_ = std::make_shared<Hooks>(this, frames.get());
  addProbe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, onEvent, hooks_);
  addProbe(frames.get(), GST_PAD_PROBE_TYPE_BUFFER, onBuffer, hooks_);
  placeFrame();
  return bin;
}

// Returns the pad that takes the frames, null when plugins are missing.
GstRef<GstPad> Screen::addOutput(GstBin* bin) {
  GstRef<GstPad> input = addWindow(bin);
  if (input != nullptr) {
    return input;
  }
  output_ = makeNowhere();
  if (output_ == nullptr) {
    return nullptr;
  }
  gst_bin_add(bin, output_.get());
  return GstRef<GstPad>(gst_element_get_static_pad(output_.get(), "sink"));
}

// As `addOutput`, null without a window. The window's own rectangle does not scale:
// a compositor places the frame on the screen.
GstRef<GstPad> Screen::addWindow(GstBin* bin) {
  GstRef<GstElement> window = makeWindow();
  if (window == nullptr) {
    return nullptr;
  }
  GstElement* compositor = addElement(bin, "compositor");
  GstElement* filter = addElement(bin, "capsfilter");
  GstElement* convert = addElement(bin, "videoconvert");
  if (compositor == nullptr || filter == nullptr || convert == nullptr) {
    return nullptr;
  }
  gst_bin_add(bin, window.get());
  GstRef<GstCaps> caps(gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, kScreenWidth,
                                           "height", G_TYPE_INT, kScreenHeight,
                                           "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr));
  g_object_set(filter, "caps", caps.get(), nullptr);
  gst_util_set_object_arg(G_OBJECT(compositor), "background", "black");
  if (gst_element_link_many(compositor, filter, convert, window.get(), nullptr) == FALSE) {
    return nullptr;
  }
  compositor_pad_.reset(gst_element_request_pad_simple(compositor, "sink_%u"));
  output_ = std::move(window);
  return GstRef<GstPad>(GST_PAD(gst_object_ref(compositor_pad_.get())));
}

void Screen::releaseSink() {
  std::shared_ptr<Hooks> hooks;
  {
    const vexa::MutexLock lock(mutex_);
    hooks.swap(hooks_);
  }
  if (hooks != nullptr) {
    const vexa::MutexLock lock(hooks->mutex);
    hooks->screen = nullptr;
  }
  subtitles_.reset();
  const vexa::MutexLock lock(mutex_);
  hidden_ = false;
  has_frame_ = false;
  compositor_pad_.reset();
  output_.reset();
  sink_.reset();
}

void Screen::onFirstFrame() {
  {
    const vexa::MutexLock lock(mutex_);
    has_frame_ = true;
  }
  const vexa::MutexLock lock(screens().mutex);
  auto& living = screens().living;
  living.erase(std::remove(living.begin(), living.end(), this), living.end());
  living.push_back(this);
  screens().any_frame = true;
}

bool Screen::setRect(const VexaRect& rect) {
  if (rect.w > kMaxRectSize || rect.h > kMaxRectSize) {
    return false;
  }
  const vexa::MutexLock lock(mutex_);
  rect_ = rect;
  placeFrame();
  return true;
}

void Screen::setHidden(bool hidden) {
  const vexa::MutexLock lock(mutex_);
  hidden_ = hidden;
  placeFrame();
}

bool Screen::needsFrameToUpdate() {
  const vexa::MutexLock lock(mutex_);
  return compositor_pad_ != nullptr;
}

// A size of 0 means "natural size" to the compositor: such a frame is made transparent instead.
void Screen::placeFrame() {
  if (compositor_pad_ == nullptr) {
    return;
  }
  const bool visible = !hidden_ && isOnScreen(rect_);
  g_object_set(compositor_pad_.get(), "alpha", visible ? 1.0 : 0.0, nullptr);
  if (!visible) {
    return;
  }
  g_object_set(compositor_pad_.get(), "xpos", rect_.x, "ypos", rect_.y, "width", rect_.w, "height",
               rect_.h, nullptr);
}

bool Screen::frameSize(FrameSize* size) {
  const vexa::MutexLock lock(mutex_);
  if (hooks_ == nullptr) {
    return false;
  }
  GstRef<GstCaps> caps(hooks_->shownCaps());
  GstVideoInfo info;
  if (caps == nullptr || gst_video_info_from_caps(&info, caps.get()) == FALSE) {
    return false;
  }
  size->width = GST_VIDEO_INFO_WIDTH(&info);
  size->height = GST_VIDEO_INFO_HEIGHT(&info);
  size->pixel_aspect_ratio =
      static_cast<double>(GST_VIDEO_INFO_PAR_N(&info)) / GST_VIDEO_INFO_PAR_D(&info);
  return true;
}

GstRef<GstElement> Screen::sink() {
  const vexa::MutexLock lock(mutex_);
  if (sink_ == nullptr) {
    return nullptr;
  }
  return GstRef<GstElement>(GST_ELEMENT(gst_object_ref(sink_.get())));
}

// A player that is prepared out of sight takes no other one's picture away.
bool Screen::isSeen() {
  const vexa::MutexLock lock(mutex_);
  return has_frame_ && (compositor_pad_ != nullptr || (!hidden_ && isOnScreen(rect_)));
}

// False while the first frame is still on the way to the sink.
bool Screen::captureFrame(View* view) {
  const vexa::MutexLock lock(mutex_);
  if (!has_frame_) {
    return true;
  }
  GstSample* sample = nullptr;
  g_object_get(output_.get(), "last-sample", &sample, nullptr);
  view->frame.reset(sample);
  const bool is_composed = compositor_pad_ != nullptr;
  if (!is_composed) {
    view->rect = hidden_ ? VexaRect{} : rect_;
  }
  return sample != nullptr;
}

// Takes what the newest screen that is seen shows. False while its first frame is still on the way
// to the sink.
bool Screen::capture(View* view) {
  Screens& all = screens();
  const vexa::MutexLock all_lock(all.mutex);
  const auto front = std::find_if(all.living.rbegin(), all.living.rend(),
                                  [](Screen* screen) { return screen->isSeen(); });
  return front == all.living.rend() || (*front)->captureFrame(view);
}

bool Screen::savePng(const std::string& path) {
  {
    const vexa::MutexLock lock(screens().mutex);
    if (!screens().any_frame) {
      return false;
    }
  }
  View view;
  const auto deadline = std::chrono::steady_clock::now() + kFirstFrameTimeout;
  while (!capture(&view) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kPollInterval);
  }
  GstRef<GstSample> image = composeScreen(view.frame.get(), view.rect);
  return image != nullptr && writePng(image.get(), path);
}

int Screen::read(unsigned char* rgba, unsigned int* serial, VexaRect* changed) {
  static ScreenReader& reader = *new ScreenReader;  // players may outlive the end of `main`
  View view;
  if (!capture(&view)) {
    return 1;
  }
  return reader.read(view.frame.get(), view.rect, rgba, serial, changed);
}

void Screen::allowWindows(bool allowed) { windows_allowed = allowed; }

}  // namespace vexa_gst

int vexa_screen_save_png(const char* path) {
  if (path == nullptr || path[0] == '\0') {
    return -1;
  }
  return vexa_gst::Screen::savePng(path) ? 0 : -1;
}

int vexa_screen_read(unsigned char* rgba, unsigned int* serial, VexaRect* changed) {
  if (rgba == nullptr || serial == nullptr || changed == nullptr) {
    return -1;
  }
  return vexa_gst::Screen::read(rgba, serial, changed);
}

void vexa_screen_allow_windows(int allowed) { vexa_gst::Screen::allowWindows(allowed != 0); }
