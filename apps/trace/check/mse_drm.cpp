// Rules about what an MSE player and a DRM system report, and when.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "apps/trace/check/breaches.h"
#include "apps/trace/check/pace.h"
#include "vexa_mse_engine.h"

namespace trace {
namespace {

// Unit: seconds.
constexpr double kReported = 2.0;
constexpr double kSeekAccuracy = 0.5;
constexpr double kAppendTakes = 0.005;
constexpr std::size_t kEnoughAppends = 20;   // that one on a busy machine does not count
constexpr std::size_t kEnoughPositions = 8;  // to see that all are whole seconds

class MsePlayer {
 public:
  explicit MsePlayer(Evidence& evidence) : evidence_(evidence) {}

  void check(const EngineLife& life) {
    for (const std::size_t at : evidence_.recordsOf(life)) {
      expire(evidence_.seconds(at));
      const Event& event = evidence_.event(at);
      if (event.side() == Side::kCallback) {
        callback(at);
      } else if (evidence_.account().succeeded(at)) {
        event.phase == Phase::kEnter ? begin(at) : end(at);
      } else if (target_ && evidence_.operation(at) == "get_position") {
        evidence_.report("mse-seek-position", at, "no position after a seek");
        target_.reset();
      }
    }
    checkAppends(life);
    if (life.destroyed == Event::kNoEvent) {
      expire(evidence_.end());
    }
  }

 private:
  void await(std::size_t at, int64_t state) {
    if (state_ != state) {
      awaited_ = {at, evidence_.seconds(at) + kReported, state};
    }
  }

  void expire(double now) {
    if (awaited_.state != 0 && now > awaited_.by) {
      evidence_.report("mse-states", awaited_.call, "the state is not reported");
      awaited_.state = 0;
    }
  }

  void begin(std::size_t at) {
    const std::string_view operation = evidence_.operation(at);
    if (operation == "start" && has_frames_) {
      await(at, VEXA_MSE_PLAYER_STATE_PLAYING);
    } else if (operation == "pause" && state_ == VEXA_MSE_PLAYER_STATE_PLAYING) {
      await(at, VEXA_MSE_PLAYER_STATE_PAUSED);
    } else if (operation == "stop" && state_ != 0) {
      await(at, VEXA_MSE_PLAYER_STATE_STOPPED);
      target_.reset();
      has_frames_ = false;
    } else if (operation == "append_frame") {
      has_frames_ = true;
    } else if (operation == "set_end_of_stream") {
      ++ends_;
    } else if (operation == "seek") {
      target_ = static_cast<double>(evidence_.account().integer(at, "milliseconds")) / 1000;
      pace_.reset();
      whole_.clear();  // it may stand at a whole second that was asked for
      positions_ = 0;
    } else if (operation.substr(0, 7) == "destroy") {
      awaited_.state = 0;
    }
  }

  void end(std::size_t at) {
    if (evidence_.operation(at) != "get_position") {
      return;
    }
    const Value* const seconds = evidence_.account().written(at, "seconds");
    if (!has_frames_ && state_ == 0) {
      evidence_.report("mse-unknown", at, "a position before anything was fed");
    }
    if (seconds == nullptr) {
      return;
    }
    if (state_ == VEXA_MSE_PLAYER_STATE_STOPPED && !has_frames_) {
      evidence_.report("mse-stopped", at, "a position after a stop");
    }
    if (target_) {
      if (seconds->real > *target_ + kSeekAccuracy + kReported) {
        evidence_.report("mse-seek-unit", at, "the position is not where the seek went");
      } else if (seconds->real < *target_ - kSeekAccuracy) {
        evidence_.report("mse-seek-drops", at, "the position is where it was before the seek");
      }
      target_.reset();
    }
    if (state_ == VEXA_MSE_PLAYER_STATE_PLAYING) {
      compareClocks(at, seconds->real);
    }
  }

  void compareClocks(std::size_t at, double position) {
    whole_.insert(position);
    if (position != std::floor(position)) {
      whole_.clear();
      positions_ = 0;
    } else if (++positions_ >= kEnoughPositions && whole_.size() > 1) {
      evidence_.report("mse-position", at, "the position has whole seconds only");
      positions_ = 0;
    }
    if (ends_ == 0 && pace_.isOff(evidence_.seconds(at), position, true)) {
      evidence_.report("mse-position", at, "the position does not go a second a second");
    }
  }

  void callback(std::size_t at) {
    const std::string_view operation = evidence_.operation(at);
    if (operation == "state_changed") {
      const int64_t state = evidence_.account().integer(at, "state");
      if (state == VEXA_MSE_PLAYER_STATE_STOPPED && state_ == state) {
        evidence_.report("mse-stop-twice", at, "state 1 is reported again");
      }
      state_ = state;
      awaited_.state = awaited_.state == state_ ? 0 : awaited_.state;
      pace_.reset();
    } else if (operation == "first_frame_rendered") {
      if (!has_frames_) {
        evidence_.report("mse-frame-awaited", at, "a first frame before anything was fed");
      }
      if (++first_frames_ == 2) {
        evidence_.report("mse-first-frame", at, "the first frame is reported again");
      }
    } else if (operation == "end_of_stream") {
      if (++reported_ends_ > ends_) {
        evidence_.report("mse-end", at, "an end that was not marked, or was reported before");
      }
    }
  }

  // The median: a busy machine makes single calls long.
  void checkAppends(const EngineLife& life) {
    std::vector<std::pair<double, std::size_t>> appends;
    for (const std::size_t call : life.calls) {
      if (evidence_.operation(call) == "append_frame") {
        appends.emplace_back(evidence_.duration(call), call);
      }
    }
    const auto median = appends.begin() + static_cast<std::ptrdiff_t>(appends.size() / 2);
    if (appends.size() >= kEnoughAppends) {
      std::nth_element(appends.begin(), median, appends.end());
      if (median->first > kAppendTakes) {
        evidence_.report("mse-append", median->second, "append_frame takes longer than 5 ms");
      }
    }
  }

  struct Awaited {
    std::size_t call;
    double by;
    int64_t state;
  };

  Evidence& evidence_;
  Awaited awaited_ = {0, 0, 0};
  int64_t state_ = 0;
  bool has_frames_ = false;
  std::set<double> whole_;  // positions, while all of them are whole seconds
  std::size_t positions_ = 0;
  int first_frames_ = 0;
  int ends_ = 0;
  int reported_ends_ = 0;
  std::optional<double> target_;
  Pace pace_;
};

// Which requests are under way, and whether their answers fit.
class DrmSystem {
 public:
  explicit DrmSystem(Evidence& evidence) : evidence_(evidence) {}

  void check(const EngineLife& life) {
    for (const std::size_t at : evidence_.recordsOf(life)) {
      const Event& event = evidence_.event(at);
      if (event.side() == Side::kCallback) {
        callback(at);
      } else if (event.phase == Phase::kEnter) {
        begin(at);
      }
    }
    const double end =
        life.destroyed != Event::kNoEvent ? evidence_.seconds(life.destroyed) : evidence_.end();
    for (const auto& [ticket, at] : requests_) {
      if (end - evidence_.seconds(at) > kReported) {
        evidence_.report("drm-failed-request", at, "no answer to the request");
      }
    }
  }

 private:
  void begin(std::size_t at) {
    const Account& account = evidence_.account();
    const std::string_view operation = evidence_.operation(at);
    const int64_t ticket = account.integer(at, "ticket");
    if (operation == "create_session" && account.succeeded(at)) {
      ++sessions_;
    } else if (operation == "generate_request") {
      requests_.emplace(ticket, at);
    } else if (operation == "request_key_from_server" && account.succeeded(at)) {
      posts_.insert(ticket);
    } else if (operation == "update_session") {
      updates_.insert(ticket);
    } else if (operation == "close_session") {
      session_.clear();
    }
    const bool is_request =
        operation == "request_key_from_server" ||
        (operation == "generate_request" && account.integer(at, "init_data_size") > 0);
    if (is_request && evidence_.isInside(at, Side::kCallback) && account.resultOf(at) != nullptr &&
        !account.succeeded(at)) {
      evidence_.report("drm-request-inside", at, "a request was refused inside a callback");
    }
  }

  void callback(std::size_t at) {
    const Account& account = evidence_.account();
    const std::string_view operation = evidence_.operation(at);
    const int64_t ticket = account.integer(at, "ticket");
    if (operation == "session_created") {
      if (--sessions_ < 0) {
        evidence_.report("drm-session", at, "more reports of session_created than requests");
      }
      session_ = std::string(account.parameter(at, "session")->bytes);
    } else if (operation == "session_update_request") {
      const auto found = requests_.find(ticket);
      if (found == requests_.end()) {
        evidence_.report("drm-ticket-request", at, "the ticket of no request");
      } else {
        requests_.erase(found);
      }
    } else if (operation == "server_response") {
      take(&posts_, ticket, at, "drm-ticket-server");
    } else if (operation == "session_update") {
      take(&updates_, ticket, at, "drm-ticket-update");
    }
    const std::string_view session = account.parameter(at, "session")->bytes;
    if (operation != "session_created" && operation != "session_close" && !session.empty() &&
        !session_.empty() && session != session_) {
      evidence_.report("drm-session-id", at, "the session's id has changed");
      session_ = std::string(session);
    }
  }

  void take(std::multiset<int64_t>* tickets, int64_t ticket, std::size_t at, const char* rule) {
    const auto found = tickets->find(ticket);
    if (found == tickets->end()) {
      evidence_.report(rule, at, "the ticket of no request");
    } else {
      tickets->erase(found);
    }
  }

  Evidence& evidence_;
  int sessions_ = 0;
  std::string session_;
  std::multimap<int64_t, std::size_t> requests_;
  std::multiset<int64_t> posts_, updates_;
};

}  // namespace

void checkMsePlayers(Evidence& evidence) {
  for (const EngineLife& life : evidence.lives()) {
    if (life.kind == EngineLife::Kind::kMse) {
      MsePlayer(evidence).check(life);
    }
  }
}

void checkDrm(Evidence& evidence) {
  for (const EngineLife& life : evidence.lives()) {
    if (life.kind == EngineLife::Kind::kDrm) {
      DrmSystem(evidence).check(life);
    }
  }
}

}  // namespace trace
