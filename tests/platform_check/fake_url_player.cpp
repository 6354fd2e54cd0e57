#include "tests/platform_check/fake_url_player.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace fake {
namespace {

constexpr std::chrono::milliseconds kLoadTime{40};
constexpr std::chrono::hours kNever{1};

}  // namespace

bool Player::use(const VexaMediaPlayerCallbacks& callbacks) {
  std::lock_guard<std::mutex> lock(mutex_);
  callbacks_ = callbacks;
  return true;
}

bool Player::load(const std::string& url) {
  std::lock_guard<std::mutex> lock(mutex_);
  return beginLoad(url);
}

bool Player::start() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (phase_ == Phase::kFailed || (phase_ == Phase::kIdle && !beginLoad(url_))) {
    return false;
  }
  if (phase_ == Phase::kFinished) {
    phase_ = Phase::kLoaded;
    passes_left_ = passes_;
    setPosition(rate_ < 0 ? kDuration : 0);
  }
  wants_play_ = true;
  pause_wanted_ = false;
  settle();
  return true;
}

bool Player::pause() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (phase_ == Phase::kIdle || phase_ == Phase::kFailed) {
    return false;
  }
  wants_play_ = false;
  pause_wanted_ = true;
  settle();
  return true;
}

bool Player::stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (phase_ != Phase::kIdle) {
    endLoad();
  }
  reportState(VEXA_MEDIA_PLAYER_STATE_STOPPED);
  return true;
}

bool Player::seek(double milliseconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!std::isfinite(milliseconds) || milliseconds < 0 || phase_ == Phase::kIdle ||
      phase_ == Phase::kFailed) {
    return false;
  }
  setPosition(std::min(milliseconds / 1000, kDuration));
  if (phase_ == Phase::kLoading) {
    ++early_seeks_;
    return true;
  }
  phase_ = Phase::kLoaded;
  reportSeek(1);
  settle();
  return true;
}

bool Player::setRate(double rate) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!std::isfinite(rate) || rate == 0 || phase_ == Phase::kIdle || phase_ == Phase::kFailed) {
    return false;
  }
  setPosition(position());
  rate_ = rate;
  if (phase_ == Phase::kLoading) {
    has_early_rate_ = true;
  } else {
    reportRate();
  }
  return true;
}

bool Player::setLoop(int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  passes_ = count;
  return true;
}

bool Player::isLoaded() {
  std::lock_guard<std::mutex> lock(mutex_);
  return phase_ == Phase::kLoaded || phase_ == Phase::kFinished;
}

double Player::positionNow() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::clamp(position(), 0.0, kDuration);
}

void Player::selectAudio(int index) {
  std::lock_guard<std::mutex> lock(mutex_);
  selected_audio_ = index;
  reportTracks(VEXA_MEDIA_PLAYER_TRACK_AUDIO);
}

void Player::end() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    has_ended_ = true;
    reports_.clear();
    changed_.notify_all();
  }
  if (std::this_thread::get_id() == thread_.get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

bool Player::beginLoad(const std::string& url) {
  if (url.empty()) {
    return false;
  }
  if (phase_ != Phase::kIdle) {
    endLoad();
  }
  url_ = url;
  phase_ = Phase::kLoading;
  passes_left_ = passes_;
  const bool is_remote = url.compare(0, 5, "http:") == 0;  // there is no network
  loaded_at_ = Clock::now() + (is_remote ? kNever : kLoadTime);
  reported_ = 0;
  reportState(VEXA_MEDIA_PLAYER_STATE_LOADING);
  return true;
}

void Player::endLoad() {
  reports_.clear();
  phase_ = Phase::kIdle;
  runs_ = wants_play_ = pause_wanted_ = has_early_rate_ = false;
  early_seeks_ = 0;
  rate_ = 1;
  setPosition(0);
}

void Player::onLoaded() {
  if (url_.find("missing") != std::string::npos) {
    phase_ = Phase::kFailed;
    report([](const VexaMediaPlayerCallbacks& to) {
      to.error(to.context, VEXA_MEDIA_ERROR_NOT_FOUND, VEXA_MEDIA_SUB_ERROR_NONE);
    });
    return;
  }
  phase_ = Phase::kLoaded;
  for (const int type :
       {VEXA_MEDIA_PLAYER_META_DATA_DURATION, VEXA_MEDIA_PLAYER_META_DATA_VIDEO_SIZE}) {
    report([type](const VexaMediaPlayerCallbacks& to) {
      VexaMediaPlayerMetaData_t data = {type, kDuration, 640, 360, 1};
      to.meta_data(to.context, &data);
    });
  }
  reportTracks(VEXA_MEDIA_PLAYER_TRACK_VIDEO);
  reportTracks(VEXA_MEDIA_PLAYER_TRACK_AUDIO);
  reportState(VEXA_MEDIA_PLAYER_STATE_LOADED);
  if (std::exchange(has_early_rate_, false)) {
    reportRate();
  }
  reportSeek(early_seeks_);
  settle();
}

void Player::onEnd() {
  if (passes_left_ <= 0 || --passes_left_ > 0) {
    setPosition(rate_ < 0 ? kDuration : 0);
    return;
  }
  phase_ = Phase::kFinished;
  setPosition(position());
  runs_ = wants_play_ = pause_wanted_ = false;
  reportState(VEXA_MEDIA_PLAYER_STATE_FINISHED);
}

void Player::settle() {
  if (phase_ == Phase::kFinished && pause_wanted_) {
    reportState(VEXA_MEDIA_PLAYER_STATE_PAUSED);
  }
  if (phase_ != Phase::kLoaded) {
    return;
  }
  setPosition(position());
  runs_ = wants_play_;
  if (wants_play_) {
    reportState(VEXA_MEDIA_PLAYER_STATE_PLAYING);
  } else if (pause_wanted_ || reported_ != VEXA_MEDIA_PLAYER_STATE_LOADED) {
    reportState(VEXA_MEDIA_PLAYER_STATE_PAUSED);
  }
}

double Player::position() const {
  const double since = std::chrono::duration<double>(Clock::now() - since_).count();
  return runs_ ? from_ + rate_ * since : from_;
}

void Player::setPosition(double seconds) {
  from_ = seconds;
  since_ = Clock::now();
}

Player::Clock::duration Player::due() const {
  if (phase_ == Phase::kLoading) {
    return loaded_at_ - Clock::now();
  }
  const double left = ((rate_ < 0 ? 0 : kDuration) - position()) / rate_;
  return runs_ ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(left))
               : std::chrono::hours(1);
}

void Player::report(Report one) {
  reports_.push_back(std::move(one));
  changed_.notify_all();
}

void Player::reportState(int state) {
  if (std::exchange(reported_, state) != state) {
    report([state](const VexaMediaPlayerCallbacks& to) {
      to.state_changed(to.context, static_cast<VexaMediaPlayerState_e>(state));
    });
  }
}

void Player::reportRate() {
  report([rate = rate_](const VexaMediaPlayerCallbacks& to) {
    to.start_rate_changed(to.context, rate);
  });
}

void Player::reportSeek(int count) {
  if (count > 0) {
    reportState(VEXA_MEDIA_PLAYER_STATE_SEEKING);
  }
  for (early_seeks_ = 0; count > 0; --count) {
    report([](const VexaMediaPlayerCallbacks& to) { to.seek_done(to.context); });
  }
}

void Player::reportTracks(VexaMediaPlayerTrackType_e type) {
  report([type](const VexaMediaPlayerCallbacks& to) { to.track_info_changed(to.context, type); });
}

void Player::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!has_ended_) {
    if (!reports_.empty()) {
      const Report next = std::move(reports_.front());
      reports_.pop_front();
      const VexaMediaPlayerCallbacks to = callbacks_;
      lock.unlock();
      next(to);
      lock.lock();
    } else if (due() <= Clock::duration::zero()) {
      phase_ == Phase::kLoading ? onLoaded() : onEnd();
    } else {
      changed_.wait_for(lock, due());
    }
  }
}

}  // namespace fake
