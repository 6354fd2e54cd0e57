// Life of a player, its reports and its transport.
#include "platform/gstreamer/url/url_player.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/gstreamer/base/protection.h"
#include "platform/gstreamer/system/fonts.h"

namespace vexa_gst {

namespace {

constexpr double kMaxRate = 64.0;

std::string textOr(const char* text) { return text == nullptr ? std::string() : text; }

}  // namespace

std::shared_ptr<UrlPlayer> UrlPlayer::create() {
  auto player = std::make_shared<UrlPlayer>();
  try {
    player->loop_.start(player, [raw = player.get()] { raw->onTick(); });
  } catch (const std::system_error&) {
    return nullptr;
  }
  return player;
}

UrlPlayer::UrlPlayer() : screen_([this] { post(load_, &UrlPlayer::reportSizeIfChanged); }) {}

void UrlPlayer::shutdown() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    is_shut_down_ = true;
    ++load_;
    releasePipeline();
  }
  // Without the lock: the report in progress may be waiting for it. And without the pipeline's
  // threads and files once it returns, but for a call from inside a report, which must not wait.
  const bool may_wait = !loop_.isOwnThread();
  loop_.stop();
  if (may_wait && last_teardown_ != nullptr) {
    last_teardown_->wait();
  }
}

bool UrlPlayer::registerCallbacks(const VexaMediaPlayerCallbacks& callbacks) {
  std::lock_guard<std::mutex> lock(mutex_);
  callbacks_ = callbacks;
  return true;
}

void UrlPlayer::emit(Report report) {
  loop_.post([this, load = load_.load(), report = std::move(report)] { deliver(load, report); });
}

void UrlPlayer::deliver(uint64_t load, const Report& report) {
  VexaMediaPlayerCallbacks callbacks;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (load != load_ || is_shut_down_) {
      return;
    }
    callbacks = callbacks_;
  }
  report(callbacks);
}

// Runs `step` on the event thread, under the lock, while `load` is still the present one.
void UrlPlayer::post(uint64_t load, void (UrlPlayer::*step)()) {
  loop_.post([this, load, step] {
    std::lock_guard<std::mutex> lock(mutex_);
    if (load == load_ && pipeline_ != nullptr) {
      (this->*step)();
    }
  });
}

void UrlPlayer::reportState(VexaMediaPlayerState_e state) {
  if (state == reported_) {
    return;
  }
  reported_ = state;
  emit([state](const VexaMediaPlayerCallbacks& to) {
    if (to.state_changed != nullptr) {
      to.state_changed(to.context, state);
    }
  });
}

// --- Remembered settings ---

bool UrlPlayer::setProxy(const char* proxy) {
  std::lock_guard<std::mutex> lock(mutex_);
  http_.proxy = textOr(proxy);
  if (!http_.proxy.empty()) {
    shareProxy(http_.proxy);
  }
  return true;
}

bool UrlPlayer::setUserAgent(const char* user_agent) {
  std::lock_guard<std::mutex> lock(mutex_);
  http_.user_agent = textOr(user_agent);
  return true;
}

bool UrlPlayer::setLoop(int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  passes_ = count;
  return true;
}

bool UrlPlayer::setDeviceConfig(const char* audio_lang, int audio_description,
                                const char* sub_lang) {
  std::lock_guard<std::mutex> lock(mutex_);
  preferences_.audio_language = languageCode(textOr(audio_lang));
  preferences_.subtitle_language = languageCode(textOr(sub_lang));
  preferences_.audio_description = audio_description != 0;
  return true;
}

bool UrlPlayer::enableSubtitle(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  subtitles_enabled_ = on;
  applySubtitles();
  return true;
}

bool UrlPlayer::setAudienceAge(int age) {
  if (age < 0) {
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  audience_age_ = age;
  return true;
}

bool UrlPlayer::setFontPath(const char* path) {
  if (path == nullptr || path[0] == '\0') {
    return false;
  }
  const std::string family = registerFont(path);
  if (family.empty()) {
    return false;
  }
  screen_.subtitles().setFontFamily(family);
  return true;
}

bool UrlPlayer::setDrmSystem(uintptr_t drm_system, const void* session, int session_size) {
  // Nothing to remember: a stream finds its keys by their ids, whichever session holds them.
  return protection().has_session(drm_system, session, session_size);
}

bool UrlPlayer::setDrmInitiator(const char* la_url, const char* custom_data) {
  protection().set_initiator(textOr(la_url), textOr(custom_data));
  return true;
}

// --- Transport ---

bool UrlPlayer::start() {
  std::lock_guard<std::mutex> lock(mutex_);
  switch (phase_) {
    case Phase::kIdle:
      // After `stop` the media is rewound: it plays from its start, which takes a new pipeline.
      if (uri_.empty() || !beginLoad(uri_)) {
        return false;
      }
      wants_play_ = true;
      return true;
    case Phase::kFailed:
      return false;
    case Phase::kLoading:
      wants_play_ = true;
      pause_asked_ = false;
      return true;
    case Phase::kEnded:
      if (!seekOrQueue(rate_ < 0 ? duration_ : 0, std::nullopt)) {
        return false;
      }
      phase_ = Phase::kReady;
      passes_left_ = passes_;
      break;
    case Phase::kReady:
      break;
  }
  wants_play_ = true;
  pause_asked_ = false;
  applyPlayState();
  return true;
}

bool UrlPlayer::pause() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (phase_ == Phase::kIdle || phase_ == Phase::kFailed) {
    return false;
  }
  wants_play_ = false;
  pause_asked_ = true;
  if (phase_ == Phase::kEnded) {
    reportState(VEXA_MEDIA_PLAYER_STATE_PAUSED);
  }
  if (phase_ == Phase::kReady) {
    applyPlayState();
  }
  return true;
}

bool UrlPlayer::stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++load_;
  releasePipeline();
  removeCueTracks();
  external_before_load_.clear();
  chosen_before_load_.clear();
  phase_ = Phase::kIdle;
  reportState(VEXA_MEDIA_PLAYER_STATE_STOPPED);
  return true;
}

bool UrlPlayer::seek(double milliseconds) {
  if (!std::isfinite(milliseconds) || milliseconds < 0) {
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (phase_ == Phase::kIdle || phase_ == Phase::kFailed) {
    return false;
  }
  const double nanoseconds = milliseconds * static_cast<double>(GST_MSECOND);
  if (nanoseconds >= static_cast<double>(std::numeric_limits<gint64>::max())) {
    return false;
  }
  auto target = static_cast<GstClockTime>(nanoseconds);
  if (phase_ == Phase::kLoading) {
    start_target_ = target;
    ++flight_.seeks_to_report;
    return true;
  }
  if (GST_CLOCK_TIME_IS_VALID(duration_)) {
    target = std::min(target, duration_);
  }
  if (!isSeekable() || !seekOrQueue(target, std::nullopt)) {
    return false;
  }
  phase_ = Phase::kReady;
  ++flight_.seeks_to_report;
  reportState(VEXA_MEDIA_PLAYER_STATE_SEEKING);
  return true;
}

bool UrlPlayer::setPlayRate(double rate) {
  if (!std::isfinite(rate) || rate == 0.0 || std::fabs(rate) > kMaxRate) {
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (phase_ == Phase::kIdle || phase_ == Phase::kFailed) {
    return false;
  }
  if (phase_ == Phase::kLoading) {
    rate_ = rate;
    flight_.report_rate = true;
    return true;
  }
  if (rate == rate_ && !flight_.is_active) {
    emit([rate](const VexaMediaPlayerCallbacks& to) {
      if (to.start_rate_changed != nullptr) {
        to.start_rate_changed(to.context, rate);
      }
    });
    return true;
  }
  if (!isSeekable() || !seekOrQueue(std::nullopt, rate)) {
    return false;
  }
  flight_.report_rate = true;
  return true;
}

bool UrlPlayer::setVolume(int percent) {
  if (percent < 0 || percent > 100) {
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  volume_ = percent;
  if (pipeline_ != nullptr) {
    g_object_set(pipeline_.get(), "volume", percent / 100.0, nullptr);
  }
  return true;
}

// --- Seeks ---

bool UrlPlayer::isSeekable() {
  GstRef<GstQuery> query(gst_query_new_seeking(GST_FORMAT_TIME));
  if (gst_element_query(pipeline_.get(), query.get()) == FALSE) {
    return false;
  }
  gboolean seekable = FALSE;
  gst_query_parse_seeking(query.get(), nullptr, &seekable, nullptr, nullptr);
  return seekable == TRUE;
}

bool UrlPlayer::launchSeek(GstClockTime target, double rate) {
  // The number tells messages that were on their way before this seek from those that follow it.
  ++context_->seek_number;
  constexpr auto kFlags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
  const auto position = static_cast<gint64>(target + origin_);
  // The stop is set on every seek, -1 for the end: left alone, it would keep the position where
  // the last backward playback began.
  const bool accepted =
      rate > 0 ? gst_element_seek(pipeline_.get(), rate, GST_FORMAT_TIME, kFlags, GST_SEEK_TYPE_SET,
                                  position, GST_SEEK_TYPE_SET, -1) == TRUE
               : gst_element_seek(pipeline_.get(), rate, GST_FORMAT_TIME, kFlags, GST_SEEK_TYPE_SET,
                                  0, GST_SEEK_TYPE_SET, position) == TRUE;
  if (!accepted) {
    return false;
  }
  flight_.is_active = true;
  last_position_ = target;
  rate_ = rate;
  last_progress_ = {};
  last_progress_.position = static_cast<gint64>(target);
  last_progress_at_ = Clock::now();
  return true;
}

bool UrlPlayer::seekOrQueue(std::optional<GstClockTime> target, std::optional<double> rate) {
  if (flight_.is_active) {
    if (target) {
      flight_.next_target = target;
    }
    if (rate) {
      flight_.next_rate = rate;
    }
    return true;
  }
  GstClockTime position = 0;
  if (!target && !queryPosition(&position)) {
    return false;
  }
  return launchSeek(target.value_or(position), rate.value_or(rate_));
}

void UrlPlayer::finishFlight() {
  if (!flight_.is_active) {
    return;
  }
  flight_.is_active = false;
  if (flight_.next_target || flight_.next_rate) {
    const GstClockTime target = flight_.next_target.value_or(last_position_);
    const double rate = flight_.next_rate.value_or(rate_);
    flight_.next_target.reset();
    flight_.next_rate.reset();
    if (launchSeek(target, rate)) {
      return;
    }
  }
  if (flight_.report_rate) {
    emit([rate = rate_](const VexaMediaPlayerCallbacks& to) {
      if (to.start_rate_changed != nullptr) {
        to.start_rate_changed(to.context, rate);
      }
    });
  }
  flight_.report_rate = false;
  for (; flight_.seeks_to_report > 0; --flight_.seeks_to_report) {
    emit([](const VexaMediaPlayerCallbacks& to) {
      if (to.seek_done != nullptr) {
        to.seek_done(to.context);
      }
    });
  }
  settle();
}

// Shows what has changed about a picture that stands still.
void UrlPlayer::refreshPicture() {
  if (phase_ != Phase::kReady || wants_play_ || flight_.is_active) {
    return;
  }
  if (isSeekable()) {
    seekOrQueue(std::nullopt, std::nullopt);
  }
}

// --- State ---

// What was asked for has changed: playback gets its full time to follow.
void UrlPlayer::applyPlayState() {
  last_progress_at_ = Clock::now();
  settle();
}

// Brings the pipeline to what was asked for, as far as loading and buffering allow, and reports the
// state that it has really reached. One change of state at a time: a pipeline that is paused while
// it is still on its way to playing after a seek loses count of its running time.
void UrlPlayer::settle() {
  if (phase_ != Phase::kReady || flight_.is_active) {
    return;
  }
  const GstState wanted = wants_play_ && !is_buffering_ ? GST_STATE_PLAYING : GST_STATE_PAUSED;
  GstState current = GST_STATE_NULL;
  GstState pending = GST_STATE_VOID_PENDING;
  gst_element_get_state(pipeline_.get(), &current, &pending, 0);
  if (pending == GST_STATE_VOID_PENDING && current != wanted) {
    gst_element_set_state(pipeline_.get(), wanted);
    gst_element_get_state(pipeline_.get(), &current, &pending, 0);
  }
  if (is_buffering_ && wants_play_) {
    reportState(VEXA_MEDIA_PLAYER_STATE_BUFFERING);
    return;
  }
  if (pending != GST_STATE_VOID_PENDING || current != wanted) {
    return;
  }
  if (wants_play_) {
    reportState(VEXA_MEDIA_PLAYER_STATE_PLAYING);
  } else if (reported_ != VEXA_MEDIA_PLAYER_STATE_LOADED || pause_asked_) {
    reportState(VEXA_MEDIA_PLAYER_STATE_PAUSED);
  }
}

bool UrlPlayer::setVideoRect(const VexaRect& rect) {
  if (!screen_.setRect(rect)) {
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (screen_.needsPictureToUpdate()) {
    refreshPicture();
  }
  return true;
}

}  // namespace vexa_gst
