#include "platform/gstreamer/screen/subtitle_overlay.h"

#include <utility>

#include "platform/gstreamer/base/diagnostics.h"
#include "platform/gstreamer/base/pad_insert.h"

namespace vexa_gst {

namespace {

// Cues that are kept to be drawn; what is older can be read from the stream again after a seek.
constexpr std::size_t kKeptCues = 512;

}  // namespace

void SubtitleOverlay::setFontFamily(const std::string& family) {
  const vexa::MutexLock lock(mutex_);
  font_ = family + ", 18";
  if (element_ != nullptr) {
    g_object_set(element_.get(), "font-desc", font_.c_str(), nullptr);
  }
}

bool SubtitleOverlay::show(Source source) {
  const vexa::MutexLock lock(mutex_);
  const Source before = std::exchange(source_, source);
  return before != Source::kNone || source != Source::kNone;
}

void SubtitleOverlay::addInBand(Cue cue) {
  const vexa::MutexLock lock(mutex_);
  for (Cue& known : in_band_) {
    if (known.start == cue.start && known.text == cue.text) {
      return;
    }
    const bool is_replaced = known.end == kOpenEnd && known.start < cue.start;
    if (is_replaced) {
      known.end = cue.start;
    }
  }
  if (in_band_.size() >= kKeptCues) {
    in_band_.pop_front();
  }
  in_band_.push_back(std::move(cue));
}

void SubtitleOverlay::clearInBand() {
  const vexa::MutexLock lock(mutex_);
  in_band_.clear();
}

void SubtitleOverlay::setExternal(std::shared_ptr<const std::vector<Cue>> cues) {
  const vexa::MutexLock lock(mutex_);
  external_ = std::move(cues);
}

void SubtitleOverlay::setStartOffset(int64_t time) {
  const vexa::MutexLock lock(mutex_);
  start_offset_ = time;
}

void SubtitleOverlay::reset() {
  const vexa::MutexLock lock(mutex_);
  element_.reset();
  lacks_plugin_ = false;
  drawn_.clear();
  start_offset_ = 0;
  source_ = Source::kNone;
  in_band_.clear();
  external_ = nullptr;
}

void SubtitleOverlay::onFrame(GstPad* pad, int64_t time) {
  const vexa::MutexLock lock(mutex_);
  if (element_ == nullptr && (source_ == Source::kNone || !insertElement(pad))) {
    return;
  }
  std::string text = textAt(time);
  if (text == drawn_) {
    return;
  }
  drawn_ = std::move(text);
  g_object_set(element_.get(), "text", drawn_.c_str(), "silent", drawn_.empty() ? TRUE : FALSE,
               nullptr);
}

bool SubtitleOverlay::insertElement(GstPad* pad) {
  if (lacks_plugin_) {
    return false;
  }
  GstRef<GstElement> element = makeElement("textoverlay");
  if (element == nullptr) {
    lacks_plugin_ = true;
    noteWarning("subtitles are not drawn: no element that draws text");
    return false;
  }
  g_object_set(element.get(), "silent", TRUE, nullptr);
  if (!font_.empty()) {
    g_object_set(element.get(), "font-desc", font_.c_str(), nullptr);
  }
  if (!insertBehind(pad, element.get(), "video_sink")) {
    return false;
  }
  element_ = std::move(element);
  return true;
}

std::string SubtitleOverlay::textAt(int64_t time) const {
  std::string text;
  const auto append = [&text](const Cue& cue, int64_t at) {
    if (at < cue.start || at >= cue.end) {
      return;
    }
    if (!text.empty()) {
      text += '\n';
    }
    text += drawableText(cue);
  };
  if (source_ == Source::kInBand) {
    for (const Cue& cue : in_band_) {
      append(cue, time);
    }
  }
  if (source_ == Source::kExternal && external_ != nullptr) {
    for (const Cue& cue : *external_) {
      append(cue, time - start_offset_);
    }
  }
  return text;
}

}  // namespace vexa_gst
