// Position, duration and what has been fetched.
#include <algorithm>
#include <optional>

#include "platform/gstreamer/url/playbin.h"

namespace vexa_gst {

namespace {

// Of segmented media: what elements after the demuxer hold lasts longer than that.
constexpr GstClockTime kEmptyTime = 50 * GST_MSECOND;

// True when no stream of a multiqueue has anything.
bool isEmpty(GstElement* queue) {
  bool is_empty = true;
  gst_element_foreach_sink_pad(
      queue,
      [](GstElement*, GstPad* pad, gpointer result) -> gboolean {
        guint buffers = 0;
        g_object_get(pad, "current-level-buffers", &buffers, nullptr);
        *static_cast<bool*>(result) &= buffers == 0;
        return TRUE;
      },
      &is_empty);
  return is_empty;
}

}  // namespace

// Asks the sinks for video and sound: with a sink for text the pipeline's own position is wrong
// right after a seek.
bool Playbin::findPosition(GstClockTime* position, bool of_slowest) {
  std::optional<gint64> found;
  GstRef<GstElement> video = screen_->sink();
  for (GstElement* sink : {video.get(), audio_sink_.get()}) {
    gint64 time = -1;
    if (sink == nullptr || gst_element_query_position(sink, GST_FORMAT_TIME, &time) == FALSE ||
        time < 0) {
      continue;
    }
    const gint64 other = found.value_or(time);
    found = of_slowest ? std::min(other, time) : std::max(other, time);
  }
  if (!found) {
    return false;
  }
  const auto time = static_cast<GstClockTime>(*found);
  *position = time > start_offset_ ? time - start_offset_ : 0;
  return true;
}

bool Playbin::duration(GstClockTime* duration) {
  gint64 time = -1;
  if (gst_element_query_duration(pipeline_.get(), GST_FORMAT_TIME, &time) == FALSE || time <= 0) {
    return false;
  }
  *duration = static_cast<GstClockTime>(time);
  return true;
}

// The first frames of a transport stream come a while after the clock that its times count from:
// the media begins where they are. Other containers count from their beginning.
void Playbin::findStartOffset() {
  if (!is_transport_stream_ || isAdaptive()) {
    return;
  }
  gint64 first = G_MAXINT64;
  GstRef<GstElement> video = screen_->sink();
  for (GstElement* sink : {video.get(), audio_sink_.get()}) {
    gint64 time = -1;
    if (gst_element_query_position(sink, GST_FORMAT_TIME, &time) == TRUE && time >= 0) {
      first = std::min(first, time);
    }
  }
  if (first == G_MAXINT64) {
    return;
  }
  start_offset_ = static_cast<GstClockTime>(first);
  screen_->subtitles().setStartOffset(static_cast<int64_t>(start_offset_ / GST_MSECOND));
}

bool Playbin::hasDecodedStream() {
  FrameSize size;
  if (screen_->frameSize(&size)) {
    return true;
  }
  GstRef<GstPad> pad(gst_element_get_static_pad(audio_sink_.get(), "sink"));
  return pad != nullptr && GstRef<GstCaps>(gst_pad_get_current_caps(pad.get())) != nullptr;
}

bool Playbin::bufferedRange(double position, GstClockTime duration, double* start_end) {
  if (isAdaptive()) {
    guint64 video = 0;
    guint64 audio = 0;
    g_object_get(adaptive_demuxer_.get(), kLevelProperty, &video, "current-level-time-audio",
                 &audio, nullptr);
    const guint64 level =
        video == 0 || audio == 0 ? std::max(video, audio) : std::min(video, audio);
    start_end[0] = position;
    start_end[1] = position + static_cast<double>(level) / static_cast<double>(GST_SECOND);
    return true;
  }
  GstRef<GstQuery> query(gst_query_new_buffering(GST_FORMAT_PERCENT));
  if (!GST_CLOCK_TIME_IS_VALID(duration) ||
      gst_element_query(pipeline_.get(), query.get()) == FALSE) {
    return false;
  }
  const double scale =
      static_cast<double>(duration) / static_cast<double>(GST_SECOND) / GST_FORMAT_PERCENT_MAX;
  // The range that holds the position; several exist after seeks over parts not yet fetched.
  for (guint i = 0; i < gst_query_get_n_buffering_ranges(query.get()); ++i) {
    gint64 start = 0;
    gint64 stop = 0;
    if (gst_query_parse_nth_buffering_range(query.get(), i, &start, &stop) == FALSE) {
      continue;
    }
    const double from = static_cast<double>(start) * scale;
    const double to = static_cast<double>(stop) * scale;
    if (position < from || position > to) {
      continue;
    }
    start_end[0] = from;
    start_end[1] = to;
    return true;
  }
  return false;
}

FetchedMedia Playbin::fetchedMedia(bool has_video, bool has_audio) {
  FetchedMedia fetched;
  if (!isAdaptive()) {
    fetched.is_empty = stream_queue_ != nullptr && isEmpty(stream_queue_.get());
    if (download_buffer_ != nullptr) {
      fetched.time = context_->download_file->timeAhead(download_buffer_.get());
    }
    return fetched;
  }
  guint64 video = 0;
  guint64 audio = 0;
  g_object_get(adaptive_demuxer_.get(), kLevelProperty, &video, "current-level-time-audio", &audio,
               nullptr);
  // A stream that has been fetched to its end has no level, which is the largest number.
  const GstClockTime level =
      std::min(has_video ? video : GST_CLOCK_TIME_NONE, has_audio ? audio : GST_CLOCK_TIME_NONE);
  if (GST_CLOCK_TIME_IS_VALID(level)) {
    fetched = {level, level < kEmptyTime};
  }
  return fetched;
}

bool Playbin::isWholeFileFetched() {
  GstRef<GstQuery> query(gst_query_new_buffering(GST_FORMAT_PERCENT));
  gint64 start = -1;
  gint64 stop = 0;
  return download_buffer_ != nullptr &&
         gst_element_query(download_buffer_.get(), query.get()) != FALSE &&
         gst_query_get_n_buffering_ranges(query.get()) == 1 &&
         gst_query_parse_nth_buffering_range(query.get(), 0, &start, &stop) != FALSE &&
         start == 0 && stop == GST_FORMAT_PERCENT_MAX;
}

void Playbin::setFillTime(GstClockTime time) {
  if (download_buffer_ != nullptr && time != fill_time_) {
    fill_time_ = time;
    g_object_set(download_buffer_.get(), "max-size-time", time, nullptr);
  }
}

gint64 Playbin::fetched() {
  gint64 amount = -1;
  if (http_source_ != nullptr) {
    gst_element_query_position(http_source_.get(), GST_FORMAT_BYTES, &amount);
  }
  if (isAdaptive()) {
    guint64 level = 0;
    g_object_get(adaptive_demuxer_.get(), kLevelProperty, &level, nullptr);
    amount += static_cast<gint64>(level);
  }
  return amount;
}

}  // namespace vexa_gst
