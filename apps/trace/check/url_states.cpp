// Rules about which calls a URL player takes in which state, and the states that they lead to.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "apps/trace/check/breaches.h"
#include "vexa_media_engine.h"

namespace trace {
namespace {

// Unit: seconds.
constexpr double kReported = 2.0;  // within which a change is to be reported
constexpr double kReloaded = 5.0;
constexpr double kHeld = 0.15;  // a position that moves so far is not held
constexpr double kAtEnd = 0.5;

// The place of "selected" in a track's record.
constexpr std::size_t kSelected = 11;

class UrlStates {
 public:
  explicit UrlStates(Evidence& evidence) : evidence_(evidence) {}

  void check(const EngineLife& life) {
    for (const std::size_t at : evidence_.recordsOf(life)) {
      expire(evidence_.seconds(at));
      const Event& event = evidence_.event(at);
      if (event.side() == Side::kCallback) {
        callback(at);
      } else if (event.phase == Phase::kEnter) {
        begin(at, evidence_.operation(at), evidence_.account().succeeded(at));
      }
    }
    if (life.destroyed == Event::kNoEvent) {
      expire(evidence_.end());
    }
  }

 private:
  // A state, or a report of tracks, that is to come.
  struct Awaited {
    int64_t state;
    const char* rule;
    std::size_t call;
    double by;
  };

  void await(int64_t state, const char* rule, std::size_t at, double time = kReported) {
    awaited_ = Awaited{state, rule, at, evidence_.seconds(at) + time};
  }

  void expire(double now) {
    for (auto* const awaited : {&awaited_, &awaited_track_}) {
      if (*awaited && now > (*awaited)->by) {
        evidence_.report((*awaited)->rule, (*awaited)->call, "it succeeded and was not done");
        awaited->reset();
      }
    }
  }

  void meet(int64_t state) {
    if (awaited_ && awaited_->state == state) {
      awaited_.reset();
    }
  }

  void begin(std::size_t at, std::string_view operation, bool done) {
    if (operation == "load" && done) {
      load();
    } else if (operation == "stop" && done) {
      stop(at);
    } else if (operation == "start" || operation == "pause" || operation == "seek") {
      if (done && !load_.exists) {
        evidence_.report("transport-idle", at, "it was not refused before a load");
      } else if (done && load_.has_failed) {
        evidence_.report("error-after", at, "it was not refused after an error");
      } else {
        transport(at, operation, done);
      }
    } else if (operation == "set_play_rate" && done && evidence_.account().real(at, "rate") == 0) {
      evidence_.report("rate-refused", at, "rate 0 was not refused");
    } else if (operation == "get_position" && done) {
      position(at);
    } else if (operation == "select_track" && done) {
      const auto key = evidence_.account().integer(at, "type");
      const auto known = load_.selected.find(key);
      const bool again = known != load_.selected.end() &&
                         known->second == evidence_.account().integer(at, "index");
      awaited_track_ = Awaited{0, again ? "track-select-again" : "track-select", at,
                               evidence_.seconds(at) + kReported};
    } else if (operation == "get_track_count" && done) {
      trackCount(at);
    } else if (operation == "get_track_info" && done) {
      trackInfo(at);
    } else if (operation.substr(0, 7) == "destroy") {
      awaited_.reset();
      awaited_track_.reset();
    }
  }

  void load() {
    load_ = {};
    load_.exists = true;
    state_ = 0;
    awaited_.reset();
    awaited_track_.reset();
    held_.reset();
  }

  void stop(std::size_t at) {
    awaited_.reset();
    awaited_track_.reset();
    load_.pending_seeks = 0;
    load_.is_finished = false;
    if (!load_.is_stopped) {
      ++pending_stops_;
      load_.is_stopping = true;
      if (!load_.exists) {
        await(VEXA_MEDIA_PLAYER_STATE_STOPPED, "stop-idle", at);
      }
    }
  }

  void transport(std::size_t at, std::string_view operation, bool done) {
    held_.reset();
    if (operation == "seek") {
      seek(at, done);
    } else if (done && operation == "start") {
      awaited_.reset();
      if (load_.is_stopped) {
        await(VEXA_MEDIA_PLAYER_STATE_PLAYING, "start-stopped", at, kReloaded);
        load_.is_loaded = false;
      }
      load_.started_at_end = load_.is_finished;
      load_.is_stopping = load_.is_stopped = load_.is_finished = load_.sought_at_end = false;
    } else if (done && operation == "pause") {
      awaited_.reset();
      if (load_.is_finished || !load_.is_loaded) {
        await(VEXA_MEDIA_PLAYER_STATE_PAUSED,
              load_.is_finished ? "pause-finished" : "pause-loading", at);
      }
    }
  }

  void seek(std::size_t at, bool done) {
    const double target = evidence_.account().real(at, "milliseconds");
    const bool odd = !std::isfinite(target) || target < 0;
    if (done && odd) {
      evidence_.report("seek-odd", at, "a target that there is not was not refused");
    } else if (!done && !odd && load_.exists && !load_.is_loaded && !load_.has_failed &&
               !load_.is_stopping) {
      evidence_.report("seek-loading", at, "a seek was refused before state 4");
    }
    if (done) {
      load_.seen_seeking = load_.pending_seeks++ > 0 && load_.seen_seeking;
      load_.sought_at_end = load_.is_finished;
      load_.is_finished = load_.started_at_end = false;
    }
  }

  void position(std::size_t at) {
    const Value* const seconds = evidence_.account().written(at, "seconds");
    if (seconds == nullptr) {
      return;
    }
    if (load_.is_stopped) {
      evidence_.report("stop-ends", at, "a position after a stop");
    } else if (load_.is_finished && load_.duration && seconds->real < *load_.duration - kAtEnd) {
      evidence_.report("position-finished", at, "the position is not the end");
    } else if (state_ == VEXA_MEDIA_PLAYER_STATE_PAUSED && load_.pending_seeks == 0) {
      if (held_ && std::abs(seconds->real - *held_) > kHeld) {
        evidence_.report("pause", at, "the position goes on in state 6");
        held_.reset();
      } else if (!held_) {
        held_ = seconds->real;
      }
    }
  }

  void trackCount(std::size_t at) {
    const Value* const count = evidence_.account().written(at, "count");
    const int64_t type = evidence_.account().integer(at, "type");
    load_.counts[type] = count != nullptr ? count->integer : 0;
    if (type == VEXA_MEDIA_PLAYER_TRACK_VIDEO && load_.counts[type] > 0 && load_.is_loaded &&
        !load_.seen_size) {
      evidence_.report("load-order", at, "there is a picture, and its size was not reported");
      load_.seen_size = true;
    }
  }

  void trackInfo(std::size_t at) {
    const int64_t type = evidence_.account().integer(at, "type");
    const int64_t index = evidence_.account().integer(at, "index");
    const Value* const record = evidence_.account().written(at, "info");
    if (record == nullptr || type == VEXA_MEDIA_PLAYER_TRACK_SUBTITLE) {
      return;
    }
    const auto fields = evidence_.trace().inside(*record);
    if (fields.size() > kSelected && fields[kSelected]->integer != 0) {
      load_.selected[type] = index;
    } else if (fields.size() > kSelected) {
      load_.unselected[type].insert(index);
    }
    const auto count = load_.counts.find(type);
    if (count != load_.counts.end() &&
        static_cast<int64_t>(load_.unselected[type].size()) == count->second) {
      evidence_.report("track-selected", at, "no track of the kind is the selected one");
      load_.unselected.erase(type);
    }
  }

  void callback(std::size_t at) {
    const std::string_view operation = evidence_.operation(at);
    if (operation == "state_changed") {
      state(at, evidence_.account().integer(at, "state"));
    } else if (operation == "error") {
      load_.has_failed = true;
      awaited_.reset();
    } else if (operation == "track_info_changed") {
      awaited_track_.reset();
      load_.unselected.clear();
    } else if (operation == "seek_done") {
      seekDone(at);
    } else if (operation == "meta_data") {
      const auto fields = evidence_.trace().inside(*evidence_.account().parameter(at, "meta_data"));
      const bool is_size =
          fields.size() == 5 && fields[0]->integer == VEXA_MEDIA_PLAYER_META_DATA_VIDEO_SIZE;
      load_.seen_size = load_.seen_size || is_size;
      if (fields.size() == 5 && !is_size) {
        load_.duration = fields[1]->real;
      }
    }
  }

  void seekDone(std::size_t at) {
    if (load_.pending_seeks == 0) {
      if (load_.started_at_end) {
        evidence_.report("start-finished", at, "a start after the end reports a seek");
      }
      return;
    }
    if (!load_.seen_seeking) {
      evidence_.report("seek-states", at, "seek_done without state 7");
    }
    --load_.pending_seeks;
  }

  void state(std::size_t at, int64_t state) {
    held_.reset();
    meet(state);
    state_ = state;
    switch (state) {
      case VEXA_MEDIA_PLAYER_STATE_STOPPED:
        stopped(at);
        break;
      case VEXA_MEDIA_PLAYER_STATE_LOADED:
        load_.is_loaded = true;
        if (load_.is_stopped) {
          evidence_.report("stop-loading", at, "a load goes on after its stop");
        }
        break;
      case VEXA_MEDIA_PLAYER_STATE_BUFFERING:
        awaited_.reset();  // as long as it waits for data
        break;
      case VEXA_MEDIA_PLAYER_STATE_PLAYING:
        if (load_.sought_at_end) {
          evidence_.report("seek-finished", at, "it plays after a seek from the end");
          load_.sought_at_end = false;
        }
        break;
      case VEXA_MEDIA_PLAYER_STATE_SEEKING:
        load_.seen_seeking = true;
        break;
      case VEXA_MEDIA_PLAYER_STATE_FINISHED:
        load_.is_finished = true;
        break;
      case VEXA_MEDIA_PLAYER_STATE_ERROR:
        load_.has_failed = true;
        awaited_.reset();
        break;
      default:
        break;
    }
  }

  void stopped(std::size_t at) {
    if (pending_stops_ > 0) {
      --pending_stops_;
      load_.is_stopped = load_.is_stopping;
    } else if (load_.is_stopped) {
      evidence_.report("stop-twice", at, "state 1 is reported again");
    } else if (!load_.has_failed) {
      evidence_.report("load-again", at, "state 1 without a stop");
    }
  }

  // What belongs to one load.
  struct Load {
    bool exists = false;
    bool is_loaded = false;
    bool is_stopping = false;  // stop was the last of load, start and stop
    bool is_stopped = false;   // and has been reported
    bool is_finished = false;
    bool has_failed = false;
    bool seen_size = false;
    bool seen_seeking = false;
    bool sought_at_end = false;
    bool started_at_end = false;
    int pending_seeks = 0;
    std::optional<double> duration;
    std::map<int64_t, int64_t> counts;                // of tracks, by type
    std::map<int64_t, int64_t> selected;              // the index, by type
    std::map<int64_t, std::set<int64_t>> unselected;  // indices, by type
  };

  Evidence& evidence_;
  Load load_;
  int64_t state_ = 0;
  int pending_stops_ = 0;
  std::optional<Awaited> awaited_;
  std::optional<Awaited> awaited_track_;
  std::optional<double> held_;  // the position in state 6
};

}  // namespace

void checkUrlStates(Evidence& evidence) {
  for (const EngineLife& life : evidence.lives()) {
    if (life.kind == EngineLife::Kind::kUrl) {
      UrlStates(evidence).check(life);
    }
  }
}

}  // namespace trace
