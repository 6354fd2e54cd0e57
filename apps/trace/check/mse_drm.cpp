// Rules about what an MSE player and a DRM system report, and when.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "apps/trace/check/breaches.h"
#include "vexa_mse_engine.h"

namespace trace {
namespace {

// Unit: seconds.
constexpr double kReported = 2.0;
constexpr double kSeekAccuracy = 0.5;
constexpr double kLongEnough = 2.0;
constexpr double kClockAccuracy = 0.2;

// The beginnings and ends of a life's calls, and its callbacks, in their order.
std::vector<std::size_t> everything(const Evidence& evidence, const EngineLife& life) {
  std::vector<std::size_t> all = life.calls;
  for (const std::size_t call : life.calls) {
    if (evidence.event(call).partner != Event::kNoEvent) {
      all.push_back(evidence.event(call).partner);
    }
  }
  all.insert(all.end(), life.callbacks.begin(), life.callbacks.end());
  std::sort(all.begin(), all.end());
  all.erase(std::find_if(all.begin(), all.end(), [&](auto at) { return life.destroyed < at; }),
            all.end());
  return all;
}

class MsePlayer {
 public:
  explicit MsePlayer(Evidence& evidence) : evidence_(evidence) {}

  void check(const EngineLife& life) {
    for (const std::size_t at : everything(evidence_, life)) {
      expire(evidence_.seconds(at));
      const Event& event = evidence_.event(at);
      if (event.side() == Side::kCallback) {
        callback(at);
      } else if (evidence_.account().succeeded(at)) {
        event.phase == Phase::kEnter ? begin(at) : end(at);
      }
    }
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
      has_frames_ = false;
    } else if (operation == "append_frame") {
      has_frames_ = true;
    } else if (operation == "set_end_of_stream") {
      ++ends_;
    } else if (operation == "seek") {
      target_ = static_cast<double>(evidence_.account().integer(at, "milliseconds")) / 1000;
      clock_.reset();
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
    if (seconds == nullptr || state_ != VEXA_MSE_PLAYER_STATE_PLAYING) {
      return;
    }
    const double now = evidence_.seconds(at);
    if (target_) {
      if (seconds->real > *target_ + kSeekAccuracy + kReported) {
        evidence_.report("mse-seek-unit", at, "the position is not where the seek went");
      }
      target_.reset();
    }
    if (!clock_ || seconds->real < clock_->second) {
      clock_ = {now, seconds->real};
    } else if (now - clock_->first >= kLongEnough && ends_ == 0) {
      const double pace = (seconds->real - clock_->second) / (now - clock_->first);
      if (pace > 1 + kClockAccuracy || (pace > 0 && pace < 1 - kClockAccuracy)) {
        evidence_.report("mse-position", at, "the position does not go a second a second");
      }
      clock_ = {now, seconds->real};
    }
  }

  void callback(std::size_t at) {
    const std::string_view operation = evidence_.operation(at);
    if (operation == "state_changed") {
      state_ = evidence_.account().integer(at, "state");
      awaited_.state = awaited_.state == state_ ? 0 : awaited_.state;
      clock_.reset();
    } else if (operation == "first_frame_rendered" && ++first_frames_ == 2) {
      evidence_.report("mse-first-frame", at, "the first frame is reported again");
    } else if (operation == "end_of_stream") {
      if (++reported_ends_ > ends_) {
        evidence_.report("mse-end", at, "an end that was not marked, or was reported before");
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
  int first_frames_ = 0;
  int ends_ = 0;
  int reported_ends_ = 0;
  std::optional<double> target_;
  std::optional<std::pair<double, double>> clock_;
};

// Which requests are under way, and whether their answers fit.
class DrmSystem {
 public:
  explicit DrmSystem(Evidence& evidence) : evidence_(evidence) {}

  void check(const EngineLife& life) {
    for (const std::size_t at : everything(evidence_, life)) {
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
    if (evidence_.isInside(at, Side::kCallback) && account.resultOf(at) != nullptr &&
        !account.succeeded(at) && operation == "request_key_from_server") {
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
