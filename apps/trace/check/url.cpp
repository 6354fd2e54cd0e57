// Rules about what a URL player reports, and when.
#include <algorithm>
#include <cmath>
#include <optional>

#include "apps/trace/check/breaches.h"
#include "apps/trace/check/pace.h"
#include "vexa_media_engine.h"

namespace trace {
namespace {

// Unit: seconds.
constexpr double kReported = 2.0;       // within which a change is to be reported
constexpr double kSeekReported = 10.0;  // a seek may wait for data
constexpr double kSeekAccuracy = 0.25;
constexpr double kSameDuration = 0.1;

// A report that is to come.
struct Awaited {
  std::size_t call;
  double by;
};

// Goes through a player's calls and callbacks in their order.
class UrlPlayer {
 public:
  UrlPlayer(Evidence& evidence, const EngineLife& life) : evidence_(evidence), life_(life) {}

  void check() {
    for (const std::size_t at : evidence_.recordsOf(life_)) {
      expire(evidence_.seconds(at));
      const Event& event = evidence_.event(at);
      if (event.side() == Side::kCallback) {
        callback(at);
      } else if (event.phase == Phase::kEnter) {
        begin(at);
      } else {
        end(at);
      }
    }
    if (life_.destroyed == Event::kNoEvent) {
      expire(evidence_.end());
    }
  }

 private:
  const Account& account() const { return evidence_.account(); }

  void expire(std::optional<Awaited>* awaited, double now, const char* rule, const char* why) {
    if (awaited->has_value() && now > (*awaited)->by) {
      evidence_.report(rule, (*awaited)->call, why);
      awaited->reset();
    }
  }

  void expire(double now) {
    expire(&playing_, now, "start-remembered", "start is not followed by state 5");
    expire(&paused_, now, "pause", "pause is not followed by state 6");
    expire(&stopped_, now, "stop", "stop is not followed by state 1");
    expire(&rate_, now, "rate", "the rate in force is not reported");
    expire(&sought_, now, "seek-done", "a seek is not followed by seek_done");
    expire(&finished_, now, "end", "the end is not reported");
  }

  // Where a call takes effect: its report may come before it has returned.
  void begin(std::size_t at) {
    const std::string_view operation = evidence_.operation(at);
    if (!account().succeeded(at)) {
      if (operation == "seek") {
        refused_ = true;
      }
      return;
    }
    const double now = evidence_.seconds(at);
    if (operation == "load") {
      beginLoad();
    } else if (operation == "start") {
      beginStart(at);
    } else if (operation == "pause") {
      wants_ = false;
      playing_.reset();
      pace_.reset();
      if (state_ == VEXA_MEDIA_PLAYER_STATE_PLAYING) {
        paused_ = Awaited{at, now + kReported};
      }
    } else if (operation == "stop") {
      has_stop_ = true;
      forget();
      if (state_ != VEXA_MEDIA_PLAYER_STATE_STOPPED && state_ != 0) {
        stopped_ = Awaited{at, now + kReported};
      }
    } else if (operation == "seek") {
      beginSeek(at);
    } else if (operation == "set_play_rate") {
      rate_ = Awaited{at, now + kReported};
      pace_.reset();
      asked_rate_ = account().real(at, "rate");
    } else if (operation == "set_loop") {
      passes_ = account().integer(at, "count");
    } else if (operation.substr(0, 7) == "destroy") {
      forget();
      stopped_.reset();
    }
  }

  void beginStart(std::size_t at) {
    wants_ = true;
    paused_.reset();
    if (state_ != VEXA_MEDIA_PLAYER_STATE_PLAYING) {
      playing_ = Awaited{at, (is_loaded_ ? evidence_.seconds(at) : 1e18) + kReported};
    }
  }

  void beginSeek(std::size_t at) {
    ++seeks_;
    refused_ = false;
    has_sought_ = true;
    target_ = account().real(at, "milliseconds") / 1000;
    sought_at_ = evidence_.seconds(at);
    sought_ = Awaited{at, evidence_.seconds(at) + kSeekReported};
    pace_.reset();
    finished_.reset();
  }

  void beginLoad() {
    forget();
    has_load_ = true;
    state_ = 0;
    is_loaded_ = seen_loading_ = seen_size_ = seen_error_ = false;
    has_sought_ = false;
    asked_rate_ = 1;
    duration_.reset();
    played_ = 0;
  }

  void forget() {
    wants_ = false;
    for (auto* const awaited : {&playing_, &paused_, &rate_, &sought_, &finished_}) {
      awaited->reset();
    }
    seeks_ = 0;
    pace_.reset();
    target_.reset();
  }

  void end(std::size_t at) {
    const std::string_view operation = evidence_.operation(at);
    if (!account().succeeded(at)) {
      return;
    }
    if (operation == "get_position") {
      position(at);
    } else if (operation == "get_duration") {
      const Value* const seconds = account().written(at, "seconds");
      if (!has_load_) {
        evidence_.report("url-unknown", at, "a duration before anything is loaded");
      } else if (seconds != nullptr && duration_ &&
                 std::abs(seconds->real - *duration_) > kSameDuration) {
        evidence_.report("duration", at, "another duration than the reported one");
      }
    } else if (operation == "get_track_count") {
      const Value* const count = account().written(at, "count");
      counts_[account().integer(evidence_.event(at).partner, "type")] =
          count != nullptr ? count->integer : 0;
    } else if (operation == "get_track_info" || operation == "select_track") {
      const std::size_t call = evidence_.event(at).partner;
      const auto count = counts_.find(account().integer(call, "type"));
      const int64_t index = account().integer(call, "index");
      if (count != counts_.end() && (index < 0 || index >= count->second)) {
        evidence_.report("track-index", at, "a track that there is not was not refused");
      }
    }
  }

  void position(std::size_t at) {
    const Value* const seconds = account().written(at, "seconds");
    const double now = evidence_.seconds(at);
    if (!has_load_) {
      evidence_.report("url-unknown", at, "a position before anything is loaded");
    }
    if (seconds == nullptr) {
      return;
    }
    const double rate = std::abs(asked_rate_);
    if (target_ && seek_done_at_ > 0) {
      const double late = now - seek_done_at_;
      const double played = (now - sought_at_) * std::max(rate, 1.0) * 1.2;
      const bool off = seconds->real < *target_ - kSeekAccuracy ||
                       seconds->real > *target_ + kSeekAccuracy + played;
      if (late < 1 && off && (!duration_ || *target_ < *duration_)) {
        evidence_.report("seek-unit", at, "the position is not where the seek went");
      }
      target_.reset();
    }
    const bool before_end = !duration_ || seconds->real < *duration_ - 0.2;
    if (state_ == VEXA_MEDIA_PLAYER_STATE_PLAYING && asked_rate_ == 1 && seeks_ == 0 &&
        before_end && pace_.isOff(now, seconds->real, false)) {
      evidence_.report("position", at, "the position does not go a second a second");
    }
    const bool at_end = duration_ && seconds->real >= *duration_ - 0.1;
    if (at_end && state_ == VEXA_MEDIA_PLAYER_STATE_PLAYING && passes_ == 1 && !finished_) {
      finished_ = Awaited{at, now + kReported};
    }
  }

  void callback(std::size_t at) {
    const std::string_view operation = evidence_.operation(at);
    if (!has_load_ && !has_stop_) {
      evidence_.report("players", at, "a report of a player that was asked for nothing");
    }
    if (operation == "state_changed") {
      state(at, account().integer(at, "state"));
    } else if (operation == "meta_data") {
      metaData(at);
    } else if (operation == "error") {
      forget();
      stopped_.reset();
      if (seen_error_) {
        evidence_.report("error", at, "the error callback and state 10");
      }
      seen_error_ = true;
    } else if (operation == "start_rate_changed") {
      rate_.reset();
    } else if (operation == "seek_done") {
      seekDone(at);
    }
  }

  void metaData(std::size_t at) {
    const auto fields = evidence_.trace().inside(*account().parameter(at, "meta_data"));
    if (fields.size() != 5) {
      return;
    }
    if (fields[0]->integer == VEXA_MEDIA_PLAYER_META_DATA_DURATION) {
      duration_ = fields[1]->real;
      finished_.reset();  // the end is somewhere else
    } else if (fields[0]->integer == VEXA_MEDIA_PLAYER_META_DATA_VIDEO_SIZE) {
      if (is_loaded_ && !seen_size_) {
        evidence_.report("load-order", at, "the size comes after state 4");
      }
      seen_size_ = true;
    }
  }

  void seekDone(std::size_t at) {
    if (seeks_ == 0) {
      evidence_.report(refused_ ? "seek-refused" : "seek-done", at,
                       refused_ ? "seek_done for a seek that was refused"
                                : "more reports of seek_done than seeks");
      return;
    }
    if (--seeks_ == 0) {
      sought_.reset();
    }
    seek_done_at_ = evidence_.seconds(at);
  }

  void state(std::size_t at, int64_t state) {
    const double now = evidence_.seconds(at);
    if (state_ == VEXA_MEDIA_PLAYER_STATE_PLAYING) {
      played_ += now - playing_since_;
    }
    const int64_t last = state_;
    state_ = state;
    pace_.reset();
    switch (state) {
      case VEXA_MEDIA_PLAYER_STATE_STOPPED:
        stopped_.reset();
        break;
      case VEXA_MEDIA_PLAYER_STATE_LOADING:
        seen_loading_ = true;
        break;
      case VEXA_MEDIA_PLAYER_STATE_BUFFERING:
        playing_.reset();  // as long as it waits for data
        break;
      case VEXA_MEDIA_PLAYER_STATE_LOADED:
        loaded(at, now);
        break;
      case VEXA_MEDIA_PLAYER_STATE_PLAYING:
        playing_since_ = now;
        playing_.reset();
        if (!wants_) {
          evidence_.report("load-still", at, "it plays without a start");
        }
        break;
      case VEXA_MEDIA_PLAYER_STATE_PAUSED:
        paused_.reset();
        break;
      case VEXA_MEDIA_PLAYER_STATE_FINISHED:
        finished(at, last);
        break;
      case VEXA_MEDIA_PLAYER_STATE_ERROR:
        if (seen_error_) {
          evidence_.report("error", at, "the error callback and state 10");
        }
        seen_error_ = true;
        forget();
        break;
      default:
        break;
    }
  }

  void loaded(std::size_t at, double now) {
    if (!seen_loading_) {
      evidence_.report("load-order", at, "state 4 without state 2");
    } else if (!seen_size_ && counts_[VEXA_MEDIA_PLAYER_TRACK_VIDEO] > 0) {
      evidence_.report("load-order", at, "state 4 without a size, and there is a picture");
    }
    is_loaded_ = true;
    if (playing_) {
      playing_->by = now + kReported;
    }
  }

  void finished(std::size_t at, int64_t last) {
    finished_.reset();
    playing_.reset();
    const bool was_playing = last == VEXA_MEDIA_PLAYER_STATE_PLAYING;
    if (was_playing && passes_ > 1 && !has_sought_ && asked_rate_ == 1 && duration_ &&
        played_ < (static_cast<double>(passes_) - 0.5) * *duration_) {
      evidence_.report("loop", at, "fewer passes than asked for");
    }
  }

  Evidence& evidence_;
  const EngineLife& life_;

  bool has_load_ = false;
  bool has_stop_ = false;
  bool is_loaded_ = false;
  bool seen_loading_ = false;
  bool seen_size_ = false;
  bool seen_error_ = false;
  bool wants_ = false;    // to play
  bool refused_ = false;  // the last seek
  bool has_sought_ = false;
  int64_t state_ = 0;
  int64_t passes_ = 1;
  int seeks_ = 0;  // accepted and not done
  double asked_rate_ = 1;
  double sought_at_ = 0;
  double seek_done_at_ = 0;
  double playing_since_ = 0;
  double played_ = 0;
  std::optional<double> target_;
  std::optional<double> duration_;
  Pace pace_;
  std::map<int64_t, int64_t> counts_;  // of tracks, by type
  std::optional<Awaited> playing_, paused_, stopped_, rate_, sought_, finished_;
};

}  // namespace

void checkUrlPlayers(Evidence& evidence) {
  for (const EngineLife& life : evidence.lives()) {
    if (life.kind == EngineLife::Kind::kUrl) {
      UrlPlayer(evidence, life).check();
    }
  }
}

}  // namespace trace
