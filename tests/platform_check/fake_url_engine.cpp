// A third platform, made of the skeleton and of this URL engine, which was written against the
// contract's header alone: a clip of 6 s that has no pixels. It shows that the header says enough.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "vexa_media_engine.h"

namespace {

using Clock = std::chrono::steady_clock;
using Handle = VexaMediaPlayerHandle;

constexpr int kDone = 0;
constexpr int kRefused = -1;
constexpr double kDuration = 6;
constexpr std::chrono::milliseconds kLoadTime{40};
constexpr int kAudioTracks = 2;

enum class Phase { kIdle, kLoading, kLoaded, kFinished, kFailed };

int resultOf(bool done) { return done ? kDone : kRefused; }

// One thread delivers reports and lets time go by; calls change what it does under the mutex.
class Player {
 public:
  Player() : thread_([this] { run(); }) {}

  bool use(const VexaMediaPlayerCallbacks& callbacks) {
    std::lock_guard<std::mutex> lock(mutex_);
    callbacks_ = callbacks;
    return true;
  }

  bool load(const std::string& url) {
    std::lock_guard<std::mutex> lock(mutex_);
    return beginLoad(url);
  }

  bool start() {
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

  bool pause() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (phase_ == Phase::kIdle || phase_ == Phase::kFailed) {
      return false;
    }
    wants_play_ = false;
    pause_wanted_ = true;
    settle();
    return true;
  }

  bool stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (phase_ != Phase::kIdle) {
      endLoad();
    }
    reportState(VEXA_MEDIA_PLAYER_STATE_STOPPED);
    return true;
  }

  bool seek(double milliseconds) {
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

  bool setRate(double rate) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!std::isfinite(rate) || rate == 0 || phase_ == Phase::kIdle || phase_ == Phase::kFailed) {
      return false;
    }
    setPosition(position());
    rate_ = rate;
    report([rate](const VexaMediaPlayerCallbacks& to) { to.start_rate_changed(to.context, rate); });
    return true;
  }

  bool setLoop(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    passes_ = count;
    return true;
  }

  bool isLoaded() {
    std::lock_guard<std::mutex> lock(mutex_);
    return phase_ == Phase::kLoaded || phase_ == Phase::kFinished;
  }

  double positionNow() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::clamp(position(), 0.0, kDuration);
  }

  int selectedAudio() const { return selected_audio_; }
  void selectAudio(int index) {
    std::lock_guard<std::mutex> lock(mutex_);
    selected_audio_ = index;
    reportTracks(VEXA_MEDIA_PLAYER_TRACK_AUDIO);
  }

  // The callback in progress ends first, unless it is the caller.
  void end() {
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

 private:
  using Report = std::function<void(const VexaMediaPlayerCallbacks&)>;

  bool beginLoad(const std::string& url) {
    if (url.empty()) {
      return false;
    }
    if (phase_ != Phase::kIdle) {
      endLoad();
    }
    url_ = url;
    phase_ = Phase::kLoading;
    passes_left_ = passes_;
    loaded_at_ = Clock::now() + kLoadTime;
    reported_ = 0;
    reportState(VEXA_MEDIA_PLAYER_STATE_LOADING);
    return true;
  }

  void endLoad() {
    reports_.clear();
    phase_ = Phase::kIdle;
    runs_ = wants_play_ = pause_wanted_ = false;
    early_seeks_ = 0;
    rate_ = 1;
    setPosition(0);
  }

  void onLoaded() {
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
    reportSeek(early_seeks_);
    settle();
  }

  void onEnd() {
    if (passes_left_ <= 0 || --passes_left_ > 0) {
      setPosition(rate_ < 0 ? kDuration : 0);
      return;
    }
    phase_ = Phase::kFinished;
    setPosition(position());
    runs_ = wants_play_ = pause_wanted_ = false;
    reportState(VEXA_MEDIA_PLAYER_STATE_FINISHED);
  }

  void settle() {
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

  double position() const {
    const double since = std::chrono::duration<double>(Clock::now() - since_).count();
    return runs_ ? from_ + rate_ * since : from_;
  }

  void setPosition(double seconds) {
    from_ = seconds;
    since_ = Clock::now();
  }

  // How long until something happens by itself.
  Clock::duration due() const {
    if (phase_ == Phase::kLoading) {
      return loaded_at_ - Clock::now();
    }
    const double left = ((rate_ < 0 ? 0 : kDuration) - position()) / rate_;
    return runs_ ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(left))
                 : std::chrono::hours(1);
  }

  void report(Report one) {
    reports_.push_back(std::move(one));
    changed_.notify_all();
  }

  void reportState(int state) {
    if (std::exchange(reported_, state) != state) {
      report([state](const VexaMediaPlayerCallbacks& to) {
        to.state_changed(to.context, static_cast<VexaMediaPlayerState_e>(state));
      });
    }
  }

  void reportSeek(int count) {
    if (count > 0) {
      reportState(VEXA_MEDIA_PLAYER_STATE_SEEKING);
    }
    for (early_seeks_ = 0; count > 0; --count) {
      report([](const VexaMediaPlayerCallbacks& to) { to.seek_done(to.context); });
    }
  }

  void reportTracks(VexaMediaPlayerTrackType_e type) {
    report([type](const VexaMediaPlayerCallbacks& to) { to.track_info_changed(to.context, type); });
  }

  void run() {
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

  std::mutex mutex_;
  std::condition_variable changed_;
  VexaMediaPlayerCallbacks callbacks_ = {};
  std::deque<Report> reports_;
  Phase phase_ = Phase::kIdle;
  std::string url_;
  int reported_ = 0;
  bool wants_play_ = false, pause_wanted_ = false, runs_ = false, has_ended_ = false;
  int early_seeks_ = 0, passes_ = 1, passes_left_ = 1;
  double rate_ = 1, from_ = 0;
  Clock::time_point since_, loaded_at_;
  std::atomic<int> selected_audio_{0};
  std::thread thread_;  // the last one: it uses the others
};

// Handles that are in use; ended players stay, so that no handle comes twice.
std::mutex players_mutex;
std::map<Handle, Player*>& players() {
  static auto& instance = *new std::map<Handle, Player*>();
  return instance;
}

Player* find(Handle handle) {
  std::lock_guard<std::mutex> lock(players_mutex);
  const auto found = players().find(handle);
  return found != players().end() ? found->second : nullptr;
}

template <typename Call>
int with(Handle handle, const Call& call) {
  Player* const player = find(handle);
  return resultOf(player != nullptr && call(player));
}

int knows(Handle handle) { return resultOf(find(handle) != nullptr); }

int give(Handle handle, double* to, double first, double second, int count) {
  return with(handle, [&](Player* player) {
    if (to == nullptr || !player->isLoaded()) {
      return false;
    }
    to[0] = first;
    if (count == 2) {
      to[1] = second;
    }
    return true;
  });
}

int countOf(VexaMediaPlayerTrackType_e type) {
  switch (type) {
    case VEXA_MEDIA_PLAYER_TRACK_VIDEO:
      return 1;
    case VEXA_MEDIA_PLAYER_TRACK_AUDIO:
      return kAudioTracks;
    case VEXA_MEDIA_PLAYER_TRACK_SUBTITLE:
      return 0;
    default:
      return -1;
  }
}

bool hasTrack(VexaMediaPlayerTrackType_e type, int index) {
  return index >= 0 && index < countOf(type);
}

}  // namespace

extern "C" {

int vexa_media_init(VexaMediaInitParam* param) { return resultOf(param != nullptr); }

int vexa_media_player_create(Handle* player) {
  std::lock_guard<std::mutex> lock(players_mutex);
  auto* const made = new Player;
  players()[made] = made;
  *player = made;
  return kDone;
}

int vexa_media_player_destroy(Handle player) {
  Player* found = nullptr;
  {
    std::lock_guard<std::mutex> lock(players_mutex);
    const auto place = players().find(player);
    if (place == players().end()) {
      return kRefused;
    }
    found = place->second;
    players().erase(place);
  }
  found->end();
  return kDone;
}

int vexa_media_player_register_callback(Handle p, const VexaMediaPlayerCallbacks* callbacks) {
  return with(p, [&](Player* player) { return callbacks != nullptr && player->use(*callbacks); });
}

int vexa_media_player_set_proxy(Handle p, const char*) { return knows(p); }
int vexa_media_player_set_user_agent(Handle p, const char*) { return knows(p); }
int vexa_media_player_set_font_path(Handle p, const char*) { return knows(p); }
int vexa_media_player_set_device_config(Handle p, const char*, int, const char*) {
  return knows(p);
}
int vexa_media_player_enable_subtitle(Handle p, int) { return knows(p); }
int vexa_media_player_set_audience_age(Handle p, int) { return knows(p); }
int vexa_media_player_set_video_rect(Handle p, const VexaRect*, int) { return knows(p); }
int vexa_media_player_add_subtitle_by_url(Handle, const char*, const char*, const char*,
                                          const char*) {
  return kRefused;
}
int vexa_media_player_select_subtitle_by_url(Handle, const char*) { return kRefused; }
int vexa_media_player_set_drm_system(Handle, uintptr_t, const void*, int) { return kRefused; }
int vexa_media_player_set_external_drm_initiator(Handle p, const char*, const char*) {
  return knows(p);
}

int vexa_media_player_set_volume(Handle p, int volume) {
  return resultOf(find(p) != nullptr && volume >= 0 && volume <= 100);
}

int vexa_media_player_set_loop(Handle p, int count) {
  return with(p, [&](Player* player) { return player->setLoop(count); });
}

int vexa_media_player_load(Handle p, const char* url) {
  return with(p, [&](Player* player) { return url != nullptr && player->load(url); });
}

int vexa_media_player_start(Handle p) {
  return with(p, [](Player* player) { return player->start(); });
}
int vexa_media_player_pause(Handle p) {
  return with(p, [](Player* player) { return player->pause(); });
}
int vexa_media_player_stop(Handle p) {
  return with(p, [](Player* player) { return player->stop(); });
}
int vexa_media_player_seek(Handle p, double milliseconds) {
  return with(p, [&](Player* player) { return player->seek(milliseconds); });
}
int vexa_media_player_set_play_rate(Handle p, double rate) {
  return with(p, [&](Player* player) { return player->setRate(rate); });
}

int vexa_media_player_get_position(Handle p, double* seconds) {
  Player* const player = find(p);
  return give(p, seconds, player != nullptr ? player->positionNow() : 0, 0, 1);
}
int vexa_media_player_get_duration(Handle p, double* seconds) {
  return give(p, seconds, kDuration, 0, 1);
}
int vexa_media_player_get_buffered(Handle p, double* start_end) {
  return give(p, start_end, 0, kDuration, 2);
}
int vexa_media_player_get_seekable_range(Handle p, double* start_end) {
  return give(p, start_end, 0, kDuration, 2);
}
int vexa_media_player_get_start_date(Handle, double*) { return kRefused; }

int vexa_media_player_get_track_count(Handle p, VexaMediaPlayerTrackType_e type,
                                      unsigned int* count) {
  return with(p, [&](Player* player) {
    const bool is_known = player->isLoaded() && countOf(type) >= 0 && count != nullptr;
    if (is_known) {
      *count = static_cast<unsigned int>(countOf(type));
    }
    return is_known;
  });
}

int vexa_media_player_get_track_info(Handle p, VexaMediaPlayerTrackType_e type, int index,
                                     VexaMediaPlayerTrackInfo_t* info) {
  return with(p, [&](Player* player) {
    if (!player->isLoaded() || !hasTrack(type, index) || info == nullptr) {
      return false;
    }
    info->pixel_aspect_ratio = 1;
    info->selected = type == VEXA_MEDIA_PLAYER_TRACK_VIDEO || index == player->selectedAudio();
    return true;
  });
}

int vexa_media_player_select_track(Handle p, VexaMediaPlayerTrackType_e type, int index) {
  return with(p, [&](Player* player) {
    const bool is_audio = type == VEXA_MEDIA_PLAYER_TRACK_AUDIO;
    if (!player->isLoaded() || !hasTrack(type, index) || !is_audio) {
      return false;
    }
    player->selectAudio(index);
    return true;
  });
}

int vexa_media_player_unselect_track(Handle p, VexaMediaPlayerTrackType_e type, int index) {
  return with(p, [&](Player* player) {
    if (!player->isLoaded() || type != VEXA_MEDIA_PLAYER_TRACK_AUDIO || index >= kAudioTracks) {
      return false;
    }
    player->selectAudio(-1);
    return true;
  });
}

}  // extern "C"
