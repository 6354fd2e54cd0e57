// Play state, seeks, rates and times of a load.
#include <algorithm>

#include "platform/gstreamer/url/load.h"

namespace vexa_gst {

namespace {

double toSeconds(GstClockTime time) {
  return static_cast<double>(time) / static_cast<double>(GST_SECOND);
}

}  // namespace

bool Load::start() {
  if (phase_ == Phase::kEnded) {
    if (!seekOrQueue({startPosition(), std::nullopt})) {
      return false;
    }
    phase_ = Phase::kReady;
    passes_left_ = host_.settings->passes;
  }
  wants_play_ = true;
  pause_requested_ = false;
  if (phase_ == Phase::kReady) {
    applyPlayState();
  }
  return true;
}

bool Load::pause() {
  wants_play_ = false;
  pause_requested_ = true;
  if (phase_ == Phase::kEnded) {
    reportState(VEXA_MEDIA_PLAYER_STATE_PAUSED);
  }
  if (phase_ == Phase::kReady) {
    applyPlayState();
  }
  return true;
}

bool Load::seek(GstClockTime target) {
  if (phase_ == Phase::kLoading) {
    seek_.queue({target, std::nullopt});
    seek_.oweSeek();
    return true;
  }
  if (GST_CLOCK_TIME_IS_VALID(duration_)) {
    target = std::min(target, duration_ - std::min(duration_, playbin_->seekMargin()));
  }
  if (!playbin_->isSeekable() || !seekOrQueue({target, std::nullopt})) {
    return false;
  }
  phase_ = Phase::kReady;
  seek_.oweSeek();
  reportState(VEXA_MEDIA_PLAYER_STATE_SEEKING);
  return true;
}

bool Load::setPlayRate(double rate) {
  if (phase_ == Phase::kLoading) {
    rate_ = rate;
    seek_.oweRate();
    return true;
  }
  if (rate == rate_ && !seek_.isActive()) {
    emit(rateReport(rate));
    return true;
  }
  if (!playbin_->isSeekable() || !seekOrQueue({std::nullopt, rate})) {
    return false;
  }
  seek_.oweRate();
  return true;
}

void Load::setVolume(int percent) {
  if (playbin_ != nullptr) {
    playbin_->setVolume(percent);
  }
}

// --- Seeks ---

// Where a pass begins: at the end when it plays backwards.
GstClockTime Load::startPosition() const {
  return rate_ < 0 && GST_CLOCK_TIME_IS_VALID(duration_) ? duration_ : 0;
}

bool Load::launchSeek(GstClockTime target, double rate) {
  if (!playbin_->seek(target, rate)) {
    return false;
  }
  seek_.begin();
  buffering_.restart();
  playbin_->setFillTime(buffering_.wantedTime());
  last_position_ = target;
  rate_ = rate;
  watch_.restartAt(target);
  return true;
}

bool Load::seekOrQueue(const PendingSeek::Target& target) {
  if (seek_.isActive()) {
    seek_.queue(target);
    return true;
  }
  GstClockTime position = 0;
  if (!target.position && !playbin_->position(&position)) {
    return false;
  }
  return launchSeek(target.position.value_or(position), target.rate.value_or(rate_));
}

void Load::finishSeek() {
  if (!seek_.isActive()) {
    return;
  }
  const PendingSeek::Target next = seek_.end();
  if (next.position || next.rate) {
    if (launchSeek(next.position.value_or(last_position_), next.rate.value_or(rate_))) {
      return;
    }
  }
  reportOwed();
}

void Load::reportOwed() {
  const PendingSeek::Owed owed = seek_.takeOwed();
  if (owed.rate) {
    emit(rateReport(rate_));
  }
  for (unsigned i = 0; i < owed.seeks; ++i) {
    emit(seekDoneReport());
  }
}

void Load::refreshFrame() {
  if (phase_ != Phase::kReady || wants_play_ || seek_.isActive()) {
    return;
  }
  if (playbin_->isSeekable()) {
    seekOrQueue({});
  }
}

// --- State ---

// Something else was requested: playback gets its full time to follow.
void Load::applyPlayState() {
  watch_.restart();
  settle();
}

// Brings the pipeline to what was requested, as far as loading and buffering allow, and reports the
// state that it has really reached.
void Load::settle() {
  if (phase_ != Phase::kReady || seek_.isActive()) {
    return;
  }
  const bool is_reached = playbin_->reach(
      wants_play_ && !buffering_.isHolding() ? GST_STATE_PLAYING : GST_STATE_PAUSED);
  if (buffering_.isHolding() && wants_play_) {
    reportState(VEXA_MEDIA_PLAYER_STATE_BUFFERING);
    return;
  }
  if (!is_reached) {
    return;
  }
  if (wants_play_) {
    reportState(VEXA_MEDIA_PLAYER_STATE_PLAYING);
  } else if (reported_ != VEXA_MEDIA_PLAYER_STATE_LOADED || pause_requested_) {
    reportState(VEXA_MEDIA_PLAYER_STATE_PAUSED);
  }
}

// --- Times ---

bool Load::getPosition(GstClockTime* position) {
  if (!isActive()) {
    return false;
  }
  const bool is_standing = phase_ == Phase::kEnded || seek_.isActive();
  if (!is_standing && playbin_->position(position)) {
    last_position_ = *position;
  } else {
    *position = seek_.queuedPosition().value_or(last_position_);
  }
  if (!GST_CLOCK_TIME_IS_VALID(*position)) {
    return false;
  }
  if (GST_CLOCK_TIME_IS_VALID(duration_)) {
    *position = std::min(*position, duration_);
  }
  return true;
}

bool Load::getDuration(GstClockTime* duration) const {
  if (!isActive() || !GST_CLOCK_TIME_IS_VALID(duration_)) {
    return false;
  }
  *duration = duration_;
  return true;
}

bool Load::getBuffered(double* start_end) {
  GstClockTime position = 0;
  if (!getPosition(&position)) {
    return false;
  }
  if (!source_.is_network && GST_CLOCK_TIME_IS_VALID(duration_)) {
    start_end[0] = 0;
    start_end[1] = toSeconds(duration_);
    return true;
  }
  return playbin_->bufferedRange(toSeconds(position), duration_, start_end);
}

bool Load::getSeekableRange(double* start_end) {
  gint64 start = 0;
  gint64 end = -1;
  if (!isActive() || !playbin_->seekableRange(&start, &end)) {
    return false;
  }
  if (end < 0 && GST_CLOCK_TIME_IS_VALID(duration_)) {
    end = static_cast<gint64>(duration_);
  }
  if (start < 0 || end < start) {
    return false;
  }
  start_end[0] = toSeconds(static_cast<GstClockTime>(start));
  start_end[1] = toSeconds(static_cast<GstClockTime>(end));
  return true;
}

bool Load::getStartDate(double* milliseconds) const {
  if (!isActive() || !start_date_) {
    return false;
  }
  *milliseconds = *start_date_;
  return true;
}

}  // namespace vexa_gst
