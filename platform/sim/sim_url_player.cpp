#include "platform/sim/sim_url_player.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace sim {
namespace {

using Phase = Load::Phase;

// How long a load takes in real time.
constexpr std::chrono::milliseconds kLoadTime{30};

// What the program has set for loads.
struct LoadErrors {
  vexa::Mutex mutex;
  std::map<std::string, int> by_url VEXA_GUARDED_BY(mutex);
  std::map<std::string, Stall> stalls VEXA_GUARDED_BY(mutex);
};

// Never destroyed: engine threads may outlive the end of `main`.
LoadErrors& loadErrors() {
  static LoadErrors& instance = *new LoadErrors();
  return instance;
}

std::optional<Stall> stallOf(const std::string& url) {
  LoadErrors& errors = loadErrors();
  vexa::MutexLock lock(errors.mutex);
  const auto found = errors.stalls.find(url);
  return found != errors.stalls.end() ? std::optional<Stall>(found->second) : std::nullopt;
}

int loadError(const std::string& url) {
  LoadErrors& errors = loadErrors();
  vexa::MutexLock lock(errors.mutex);
  const auto found = errors.by_url.find(url);
  return found != errors.by_url.end() ? found->second : VEXA_MEDIA_ERROR_NONE;
}

bool isActive(const Load& load) {
  return load.phase == Phase::kReady || load.phase == Phase::kEnded;
}

double clampToMedia(double seconds) {
  const double duration = values().duration;
  return std::max(0.0, std::isnan(duration) ? seconds : std::min(seconds, duration));
}

}  // namespace

Registry<UrlPlayer>& urlPlayers() {
  static auto& instance = *new Registry<UrlPlayer>();
  return instance;
}

void setLoadError(const std::string& url, int error) {
  LoadErrors& errors = loadErrors();
  vexa::MutexLock lock(errors.mutex);
  errors.by_url[url] = error;
}

void setStall(const std::string& url, double at, std::chrono::milliseconds time) {
  LoadErrors& errors = loadErrors();
  vexa::MutexLock lock(errors.mutex);
  errors.stalls.erase(url);
  if (at >= 0) {
    errors.stalls.insert({url, Stall{at, time}});
  }
}

void resetLoadErrors() {
  LoadErrors& errors = loadErrors();
  vexa::MutexLock lock(errors.mutex);
  errors.by_url.clear();
  errors.stalls.clear();
}

// --- Requests ---

bool UrlPlayer::canStart() {
  vexa::MutexLock lock(mutex_);
  return load_->phase == Phase::kIdle ? !url_.empty() : load_->phase != Phase::kFailed;
}

bool UrlPlayer::canPause() {
  vexa::MutexLock lock(mutex_);
  return load_->phase != Phase::kIdle && load_->phase != Phase::kFailed;
}

bool UrlPlayer::isLoaded() {
  vexa::MutexLock lock(mutex_);
  return isActive(*load_);
}

void UrlPlayer::load(const std::string& url) {
  vexa::MutexLock lock(mutex_);
  beginLoad(url);
}

void UrlPlayer::beginLoad(const std::string& url) {
  // After `stop` nothing is left to be dropped, and its report may still be on its way.
  if (load_->phase != Phase::kIdle) {
    load_ = std::make_shared<Load>();
  }
  url_ = url;
  load_->phase = Phase::kLoading;
  load_->reported_state = 0;
  load_->passes_left = passes_;
  load_->stall = isRealTime() ? stallOf(url) : std::nullopt;
  load_->is_stalled = false;
  reportState(VEXA_MEDIA_PLAYER_STATE_LOADING);
  dispatcher->setTimer(std::nullopt, nullptr);
  dispatcher->post(stepOfLoad([url](UrlPlayer* player)
                                  VEXA_REQUIRES(player->mutex_) { player->onPrerolled(url); }));
}

void UrlPlayer::start() {
  vexa::MutexLock lock(mutex_);
  if (load_->phase == Phase::kIdle) {
    beginLoad(url_);
  } else if (load_->phase == Phase::kEnded) {
    load_->phase = Phase::kReady;
    load_->passes_left = passes_;
    moveTo(load_->rate < 0 ? clampToMedia(values().duration) : 0);
  }
  load_->wants_play = true;
  load_->pause_requested = false;
  settle();
}

void UrlPlayer::pause() {
  vexa::MutexLock lock(mutex_);
  load_->wants_play = false;
  load_->pause_requested = true;
  if (load_->phase == Phase::kEnded) {
    reportState(VEXA_MEDIA_PLAYER_STATE_PAUSED);
  }
  settle();
}

void UrlPlayer::stop() {
  vexa::MutexLock lock(mutex_);
  if (load_->phase != Phase::kIdle) {
    const int reported = load_->reported_state;
    load_ = std::make_shared<Load>();
    load_->reported_state = reported;
  }
  dispatcher->setTimer(std::nullopt, nullptr);
  reportState(VEXA_MEDIA_PLAYER_STATE_STOPPED);
}

void UrlPlayer::seek(double seconds) {
  vexa::MutexLock lock(mutex_);
  if (load_->phase == Phase::kLoading) {
    load_->target = seconds;
    ++load_->early_seeks;
    return;
  }
  load_->phase = Phase::kReady;
  reportState(VEXA_MEDIA_PLAYER_STATE_SEEKING);
  moveTo(clampToMedia(seconds));
  report([](VexaMediaPlayerHandle player) { deliverSeekDone(player); });
  settle();
}

void UrlPlayer::setRate(double rate) {
  vexa::MutexLock lock(mutex_);
  load_->rate = rate;
  load_->clock.setRate(rate);
  if (load_->phase == Phase::kLoading) {
    load_->rate_to_report = true;
    return;
  }
  reportRate();
  awaitEnd();
}

void UrlPlayer::setPasses(int passes) {
  vexa::MutexLock lock(mutex_);
  passes_ = passes;
}

double UrlPlayer::position() {
  vexa::MutexLock lock(mutex_);
  return clampToMedia(load_->clock.position());
}

// --- What happens by itself ---

void UrlPlayer::onPrerolled(const std::string& url) {
  const int error = loadError(url);
  if (error == kNeverLoads) {
    return;
  }
  if (error != VEXA_MEDIA_ERROR_NONE) {
    load_->phase = Phase::kFailed;
    report([error](VexaMediaPlayerHandle player) {
      sendError(player, error, VEXA_MEDIA_SUB_ERROR_NONE, On::kCaller);
    });
    return;
  }
  load_->phase = Phase::kReady;
  reportMedia();
  reportState(VEXA_MEDIA_PLAYER_STATE_LOADED);
  if (std::exchange(load_->rate_to_report, false)) {
    reportRate();
  }
  if (load_->early_seeks > 0) {
    reportState(VEXA_MEDIA_PLAYER_STATE_SEEKING);
    moveTo(clampToMedia(*load_->target));
  }
  for (; load_->early_seeks > 0; --load_->early_seeks) {
    report([](VexaMediaPlayerHandle player) { deliverSeekDone(player); });
  }
  settle();
}

// Reports what was requested, as far as it can be.
void UrlPlayer::settle() {
  if (load_->phase != Phase::kReady || load_->is_stalled) {
    return;
  }
  load_->clock.run(load_->wants_play);
  awaitEnd();
  if (load_->wants_play) {
    reportState(VEXA_MEDIA_PLAYER_STATE_PLAYING);
  } else if (load_->reported_state != VEXA_MEDIA_PLAYER_STATE_LOADED || load_->pause_requested) {
    reportState(VEXA_MEDIA_PLAYER_STATE_PAUSED);
  }
}

void UrlPlayer::moveTo(double seconds) {
  if (!isRealTime()) {
    setPosition(seconds);
  }
  load_->clock.set(seconds);
}

// In real time: what comes when the position reaches the end of the media.
void UrlPlayer::awaitEnd() {
  if (!isRealTime()) {
    return;
  }
  if (load_->is_stalled) {
    return;  // its timer is that of the stall
  }
  if (load_->stall && load_->rate > 0) {
    dispatcher->setTimer(
        load_->clock.when(load_->stall->at),
        stepOfLoad([](UrlPlayer* player) VEXA_REQUIRES(player->mutex_) { player->stall(); }));
    return;
  }
  const double end = load_->rate < 0 ? 0 : values().duration.load();
  dispatcher->setTimer(
      load_->clock.when(end),
      stepOfLoad([](UrlPlayer* player) VEXA_REQUIRES(player->mutex_) { player->onEnd(); }));
}

void UrlPlayer::stall() {
  load_->is_stalled = true;
  load_->clock.run(false);
  reportState(VEXA_MEDIA_PLAYER_STATE_BUFFERING);
  dispatcher->setTimer(std::chrono::steady_clock::now() + load_->stall->time,
                       stepOfLoad([](UrlPlayer* player) VEXA_REQUIRES(player->mutex_) {
                         player->load_->is_stalled = false;
                         player->load_->stall.reset();
                         player->settle();
                       }));
}

void UrlPlayer::onEnd() {
  if (load_->passes_left != 1) {  // the last one stays: after the end a seek may lead back into it
    load_->passes_left -= load_->passes_left > 0 ? 1 : 0;
    load_->clock.set(load_->rate < 0 ? values().duration.load() : 0);
    awaitEnd();
    return;
  }
  load_->phase = Phase::kEnded;
  load_->wants_play = false;
  load_->pause_requested = false;
  load_->clock.run(false);
  load_->clock.set(load_->rate < 0 ? 0 : values().duration.load());
  reportState(VEXA_MEDIA_PLAYER_STATE_FINISHED);
}

void UrlPlayer::noteDelivered(int state) {
  vexa::MutexLock lock(mutex_);
  load_->reported_state = state;
  if (state == VEXA_MEDIA_PLAYER_STATE_FINISHED && load_->phase == Phase::kReady) {
    load_->phase = Phase::kEnded;
    load_->wants_play = false;
    load_->pause_requested = false;
  }
}

void UrlPlayer::noteFailed() {
  vexa::MutexLock lock(mutex_);
  if (load_->phase != Phase::kIdle) {
    load_->phase = Phase::kFailed;
  }
}

// --- Reports ---

std::function<void()> UrlPlayer::stepOfLoad(std::function<void(UrlPlayer*)> step) {
  return [this, load = std::weak_ptr<Load>(load_), step = std::move(step)] {
    vexa::MutexLock lock(mutex_);
    if (load.lock() == load_) {
      step(this);
    }
  };
}

void UrlPlayer::report(Report report) {
  dispatcher->post([this, load = std::weak_ptr<Load>(load_), report = std::move(report)] {
    bool is_current = false;
    {
      vexa::MutexLock lock(mutex_);
      is_current = load.lock() == load_;
    }
    if (is_current) {
      report(this);
    }
  });
}

void UrlPlayer::reportState(int state) {
  if (std::exchange(load_->reported_state, state) == state) {
    return;
  }
  report([state](VexaMediaPlayerHandle player) { sendState(player, state, On::kCaller); });
}

void UrlPlayer::reportRate() {
  report([rate = load_->rate](VexaMediaPlayerHandle player) { deliverRate(player, rate); });
}

void UrlPlayer::reportTracks(VexaMediaPlayerTrackType_e type) {
  vexa::MutexLock lock(mutex_);
  report([type](VexaMediaPlayerHandle player) { deliverTrackInfo(player, type); });
}

// What comes before state 4.
void UrlPlayer::reportMedia() {
  VexaMediaPlayerMetaData_t data = {};
  data.type = VEXA_MEDIA_PLAYER_META_DATA_DURATION;
  data.duration = values().duration;
  if (!std::isnan(data.duration)) {
    report([data](VexaMediaPlayerHandle player) { deliverMetaData(player, &data); });
  }
  for (const auto type : {VEXA_MEDIA_PLAYER_TRACK_VIDEO, VEXA_MEDIA_PLAYER_TRACK_AUDIO,
                          VEXA_MEDIA_PLAYER_TRACK_SUBTITLE}) {
    std::vector<VexaMediaPlayerTrackInfo_t> tracks;
    withTracks(type, [&tracks](auto& own) { tracks = own; });
    if (tracks.empty()) {
      continue;
    }
    if (type == VEXA_MEDIA_PLAYER_TRACK_VIDEO) {
      data = {VEXA_MEDIA_PLAYER_META_DATA_VIDEO_SIZE, 0, tracks[0].width, tracks[0].height,
              tracks[0].pixel_aspect_ratio};
      report([data](VexaMediaPlayerHandle player) { deliverMetaData(player, &data); });
    }
    report([type](VexaMediaPlayerHandle player) { deliverTrackInfo(player, type); });
  }
}

}  // namespace sim
