// What plays.
#include <algorithm>

#include "platform/gstreamer/url/url_player.h"

namespace vexa_gst {

namespace {

double toSeconds(GstClockTime time) {
  return static_cast<double>(time) / static_cast<double>(GST_SECOND);
}

}  // namespace

// Asks the sinks for picture and sound: with a sink for text the pipeline's own answer is wrong
// right after a seek.
bool UrlPlayer::queryPosition(GstClockTime* position) {
  gint64 furthest = -1;
  GstRef<GstElement> video = screen_.sink();
  for (GstElement* sink : {video.get(), audio_sink_.get()}) {
    gint64 answer = -1;
    if (sink == nullptr || gst_element_query_position(sink, GST_FORMAT_TIME, &answer) == FALSE) {
      continue;
    }
    furthest = std::max(furthest, answer);
  }
  if (furthest < 0) {
    return false;
  }
  const auto time = static_cast<GstClockTime>(furthest);
  *position = time > origin_ ? time - origin_ : 0;
  return true;
}

// The first frames of a transport stream come a while after the clock that its times count from:
// the media begins where they are. Other containers count from their beginning.
void UrlPlayer::findOrigin() {
  gint64 first = G_MAXINT64;
  GstRef<GstElement> video = screen_.sink();
  for (GstElement* sink : {video.get(), audio_sink_.get()}) {
    gint64 answer = -1;
    if (gst_element_query_position(sink, GST_FORMAT_TIME, &answer) == FALSE || answer < 0) {
      continue;
    }
    first = std::min(first, answer);
  }
  const bool counts = is_transport_stream_ && adaptive_demuxer_ == nullptr && first != G_MAXINT64;
  if (!counts) {
    return;
  }
  origin_ = static_cast<GstClockTime>(first);
  screen_.subtitles().setOrigin(static_cast<int64_t>(origin_ / GST_MSECOND));
}

bool UrlPlayer::getPosition(double* seconds) {
  if (seconds == nullptr) {
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (!isActive()) {
    return false;
  }
  GstClockTime position = 0;
  const bool is_moving = phase_ == Phase::kEnded || flight_.is_active;
  if (!is_moving && queryPosition(&position)) {
    last_position_ = position;
  } else {
    position = flight_.next_target.value_or(last_position_);
  }
  if (!GST_CLOCK_TIME_IS_VALID(position)) {
    return false;
  }
  if (GST_CLOCK_TIME_IS_VALID(duration_)) {
    position = std::min(position, duration_);
  }
  *seconds = toSeconds(position);
  return true;
}

bool UrlPlayer::getDuration(double* seconds) {
  if (seconds == nullptr) {
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (!isActive() || !GST_CLOCK_TIME_IS_VALID(duration_)) {
    return false;
  }
  *seconds = toSeconds(duration_);
  return true;
}

bool UrlPlayer::getBuffered(double* start_end) {
  double position = 0;
  if (start_end == nullptr || !getPosition(&position)) {
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (!isActive()) {
    return false;
  }
  if (!isNetwork() && GST_CLOCK_TIME_IS_VALID(duration_)) {
    start_end[0] = 0;
    start_end[1] = toSeconds(duration_);
    return true;
  }
  return queryBuffered(position, start_end);
}

bool UrlPlayer::queryBuffered(double position, double* start_end) {
  if (adaptive_demuxer_ != nullptr) {
    guint64 video = 0;
    guint64 audio = 0;
    g_object_get(adaptive_demuxer_.get(), "current-level-time-video", &video,
                 "current-level-time-audio", &audio, nullptr);
    const guint64 level =
        video == 0 || audio == 0 ? std::max(video, audio) : std::min(video, audio);
    start_end[0] = position;
    start_end[1] = position + toSeconds(level);
    return true;
  }
  if (!GST_CLOCK_TIME_IS_VALID(duration_)) {
    return false;
  }
  GstRef<GstQuery> query(gst_query_new_buffering(GST_FORMAT_PERCENT));
  if (gst_element_query(pipeline_.get(), query.get()) == FALSE) {
    return false;
  }
  const double scale = toSeconds(duration_) / GST_FORMAT_PERCENT_MAX;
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

bool UrlPlayer::getSeekableRange(double* start_end) {
  if (start_end == nullptr) {
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (!isActive()) {
    return false;
  }
  GstRef<GstQuery> query(gst_query_new_seeking(GST_FORMAT_TIME));
  if (gst_element_query(pipeline_.get(), query.get()) == FALSE) {
    return false;
  }
  gboolean seekable = FALSE;
  gint64 start = 0;
  gint64 end = -1;
  gst_query_parse_seeking(query.get(), nullptr, &seekable, &start, &end);
  if (end < 0 && GST_CLOCK_TIME_IS_VALID(duration_)) {
    end = static_cast<gint64>(duration_);
  }
  if (seekable == FALSE || start < 0 || end < start) {
    return false;
  }
  start_end[0] = toSeconds(static_cast<GstClockTime>(start));
  start_end[1] = toSeconds(static_cast<GstClockTime>(end));
  return true;
}

bool UrlPlayer::getStartDate(double* milliseconds) {
  if (milliseconds == nullptr) {
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (!isActive() || !start_date_) {
    return false;
  }
  *milliseconds = *start_date_;
  return true;
}

}  // namespace vexa_gst
