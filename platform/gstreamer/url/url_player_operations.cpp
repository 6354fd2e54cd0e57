// Operations that a player passes on to its present load.
#include <cmath>
#include <limits>

#include "platform/gstreamer/url/url_player.h"

namespace vexa_gst {

namespace {

constexpr double kMaxRate = 64.0;

double toSeconds(GstClockTime time) {
  return static_cast<double>(time) / static_cast<double>(GST_SECOND);
}

}  // namespace

bool UrlPlayer::start() {
  const vexa::MutexLock lock(mutex_);
  // After `stop` the media is rewound: it plays from its start, which takes a new load.
  if (load_ == nullptr && (uri_.empty() || !beginLoad())) {
    return false;
  }
  Load* const load = alive();
  return load != nullptr && load->start();
}

bool UrlPlayer::pause() {
  const vexa::MutexLock lock(mutex_);
  Load* const load = alive();
  return load != nullptr && load->pause();
}

bool UrlPlayer::seek(double milliseconds) {
  const double nanoseconds = milliseconds * static_cast<double>(GST_MSECOND);
  if (!std::isfinite(milliseconds) || milliseconds < 0 ||
      nanoseconds >= static_cast<double>(std::numeric_limits<gint64>::max())) {
    return false;
  }
  const vexa::MutexLock lock(mutex_);
  Load* const load = alive();
  return load != nullptr && load->seek(static_cast<GstClockTime>(nanoseconds));
}

bool UrlPlayer::setPlayRate(double rate) {
  if (!std::isfinite(rate) || rate == 0.0 || std::fabs(rate) > kMaxRate) {
    return false;
  }
  const vexa::MutexLock lock(mutex_);
  Load* const load = alive();
  return load != nullptr && load->setPlayRate(rate);
}

bool UrlPlayer::getPosition(double* seconds) {
  const vexa::MutexLock lock(mutex_);
  Load* const load = alive();
  GstClockTime position = 0;
  if (seconds == nullptr || load == nullptr || !load->getPosition(&position)) {
    return false;
  }
  *seconds = toSeconds(position);
  return true;
}

bool UrlPlayer::getDuration(double* seconds) {
  const vexa::MutexLock lock(mutex_);
  Load* const load = alive();
  GstClockTime duration = 0;
  if (seconds == nullptr || load == nullptr || !load->getDuration(&duration)) {
    return false;
  }
  *seconds = toSeconds(duration);
  return true;
}

bool UrlPlayer::getBuffered(double* start_end) {
  const vexa::MutexLock lock(mutex_);
  Load* const load = alive();
  return start_end != nullptr && load != nullptr && load->getBuffered(start_end);
}

bool UrlPlayer::getSeekableRange(double* start_end) {
  const vexa::MutexLock lock(mutex_);
  Load* const load = alive();
  return start_end != nullptr && load != nullptr && load->getSeekableRange(start_end);
}

bool UrlPlayer::getStartDate(double* milliseconds) {
  const vexa::MutexLock lock(mutex_);
  Load* const load = alive();
  return milliseconds != nullptr && load != nullptr && load->getStartDate(milliseconds);
}

bool UrlPlayer::getTrackCount(VexaMediaPlayerTrackType_e type, unsigned int* count) {
  const vexa::MutexLock lock(mutex_);
  Load* const load = alive();
  return count != nullptr && load != nullptr && load->getTrackCount(type, count);
}

bool UrlPlayer::getTrackInfo(VexaMediaPlayerTrackType_e type, int index,
                             VexaMediaPlayerTrackInfo_t* info) {
  const vexa::MutexLock lock(mutex_);
  Load* const load = alive();
  return info != nullptr && load != nullptr && load->getTrackInfo(type, index, info);
}

bool UrlPlayer::selectTrack(VexaMediaPlayerTrackType_e type, int index) {
  const vexa::MutexLock lock(mutex_);
  Load* const load = alive();
  return load != nullptr && load->selectTrack(type, index);
}

bool UrlPlayer::unselectTrack(VexaMediaPlayerTrackType_e type, int index) {
  const vexa::MutexLock lock(mutex_);
  Load* const load = alive();
  return load != nullptr && load->unselectTrack(type, index);
}

}  // namespace vexa_gst
