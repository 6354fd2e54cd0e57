#include "apps/browser/page/av_control.h"

#include <cmath>
#include <utility>

#include "apps/browser/page/page_drm_agent.h"
#include "apps/browser/page/track_list.h"
#include "apps/rights_header.h"
#include "interface/media_player_listener.h"

namespace browser {
namespace {

constexpr int kAvErrorNotAvailableHere = 6;  // what a stream without a licence fails with
constexpr double kThousandths = 1000;

int toRate(double speed) { return static_cast<int>(std::lround(speed * kThousandths)); }

}  // namespace

bool AvControl::isIdle() const {
  return player_ == nullptr || state_ == AvState::kStopped || state_ == AvState::kFinished ||
         state_ == AvState::kError;
}

void AvControl::setUrl(const std::string& url) {
  stop();
  url_ = url;
  duration_ = 0;
}

bool AvControl::play(double speed) {
  if (std::isnan(speed)) {
    return false;
  }
  if (isIdle()) {
    if (url_.empty()) {
      return false;
    }
    wanted_speed_ = speed;
    open();
    return true;
  }
  if (!loaded_) {
    wanted_speed_ = speed;
    return true;
  }
  if (speed == 0) {
    wanted_speed_ = 0;
    return player_->pause() == 0;
  }
  const bool is_resumed = state_ == AvState::kPaused || wanted_speed_ == 0;
  if (is_resumed && player_->play() != 0) {
    return false;
  }
  const bool is_changed = toRate(speed) != toRate(rate_);
  const bool accepted = !is_changed || (*player_)->setPlayRate(toRate(speed)) == 0;
  // The first speed that a resumed player reports is the requested one, not that of before.
  is_rate_pending_ = is_rate_pending_ || (is_resumed && is_changed && accepted);
  wanted_speed_ = accepted ? speed : rate_;
  return accepted;
}

void AvControl::open() {
  player_.reset();
  loaded_ = false;
  rate_ = 1;
  is_rate_pending_ = false;
  duration_ = 0;
  encrypted_ = false;
  rights_header_.clear();
  if (!room_->mayLoad(url_)) {
    changeState(AvState::kError, kAvErrorNotAvailable);
    return;
  }
  room_->beforeLoad();
  player_ = std::make_unique<PagePlayer>(room_, id_, vexa::LOAD_TYPE_URL,
                                         [this](const PlayerEvent& event) { onPlayer(event); });
  apply(options_);
  changeState(AvState::kConnecting);
  if ((*player_)->load(url_.c_str()) != 0) {
    player_.reset();
    changeState(AvState::kError, kAvErrorUnidentified);
  }
}

void AvControl::apply(const AvOptions& options) {
  vexa::IMediaPlayer& player = **player_;
  player_->setWindow(window_);
  if (muted_ || volume_ != 100) {
    player.setVolume(muted_ ? 0 : volume_);
  }
  if (options.loop != 1) {
    const int32_t passes = options.loop;
    player.setParam(vexa::E_PARAM_TYPE_LOOP_COUNT, &passes, sizeof passes);
  }
  for (const SubtitleFile& file : options.subtitles) {
    vexa::VexaSubtitleTrackInfo info;
    info.url = file.url;
    info.kind = "subtitles";
    info.language = file.language;
    info.label = file.label;
    player.setParam(vexa::E_PARAM_TYPE_ADD_SUBTITLE_URL, &info, sizeof info);
  }
}

bool AvControl::stop() {
  queued_.reset();
  player_.reset();
  loaded_ = false;
  wanted_speed_ = 1;
  changeState(AvState::kStopped);
  return true;
}

bool AvControl::seek(double position) {
  const bool beyond = duration_ > 0 && position > duration_ * kThousandths;
  if (isIdle() || !loaded_ || !(position >= 0) || beyond) {
    return false;
  }
  return (*player_)->seek(position / kThousandths) == 0;
}

bool AvControl::queue(const std::string& url) {
  if (queued_) {
    return false;
  }
  if (isIdle()) {
    setUrl(url);
    return play(1);
  }
  queued_ = url;
  return true;
}

void AvControl::setVolume(int percent, bool muted) {
  volume_ = percent;
  muted_ = muted;
  if (player_ != nullptr) {
    (*player_)->setVolume(muted_ ? 0 : volume_);
  }
}

void AvControl::setWindow(const VexaRect& window) {
  const bool same = window.x == window_.x && window.y == window_.y && window.w == window_.w &&
                    window.h == window_.h;
  window_ = window;
  if (!same && player_ != nullptr) {
    player_->setWindow(window_);
  }
}

double AvControl::position() const {
  double seconds = 0;
  if (player_ == nullptr || (*player_)->getCurrentPosition(&seconds) != 0) {
    return 0;
  }
  return std::round(seconds * kThousandths);
}

std::optional<double> AvControl::duration() const {
  if (duration_ > 0) {
    return std::round(duration_ * kThousandths);
  }
  return std::nullopt;
}

std::string AvControl::components(vexa::VexaTrackType type) const {
  return player_ == nullptr || !loaded_ ? "[]" : trackList(**player_, type, encrypted_);
}

bool AvControl::select(vexa::VexaTrackType type, int index) {
  return player_ != nullptr && loaded_ && (*player_)->selectTrack(type, index) == 0;
}

bool AvControl::unselect(vexa::VexaTrackType type, int index) {
  return player_ != nullptr && loaded_ && (*player_)->unselectTrack(type, index) == 0;
}

void AvControl::onPlayer(const PlayerEvent& event) {
  using Kind = PlayerEvent::Kind;
  switch (event.kind) {
    case Kind::kState:
      onState(event.a);
      break;
    case Kind::kLoaded:
      onLoaded();
      break;
    case Kind::kFirstFrame:
      room_->emit(id_, "firstFrame");
      break;
    case Kind::kComplete:
      onComplete();
      break;
    case Kind::kSeekComplete:
      room_->emit(id_, "position", std::round(event.seconds * kThousandths));
      break;
    case Kind::kError:
      onError(event.a);
      break;
    case Kind::kVideoSize:
      room_->emit(id_, "size", event.a, event.b);
      break;
    case Kind::kDuration:
      duration_ = event.seconds;
      room_->emit(id_, "duration", std::round(event.seconds * kThousandths));
      break;
    case Kind::kPlayerEvent:
      onPlayerEvent(event);
      break;
    case Kind::kDrmInitData:
      encrypted_ = true;
      rights_header_ = vexa::rightsHeader(event.text);
      room_->drm()->acquire(event.text);
      break;
  }
}

void AvControl::onState(int state) {
  switch (state) {
    case vexa::PLAY_STATE_PAUSED:
      if (loaded_) {
        changeState(AvState::kPaused);
      }
      break;
    case vexa::PLAY_STATE_PLAYING:
      changeState(AvState::kPlaying);
      break;
    case vexa::PLAY_STATE_SEEKING:
    case vexa::PLAY_STATE_BUFFERING:
      changeState(AvState::kBuffering);
      break;
    case vexa::PLAY_STATE_STOPPED:
      // Not asked for by the page: a stop of its own ends the player, and with it the events.
      player_.reset();
      changeState(AvState::kStopped);
      break;
    default:
      break;  // the end and an error have events of their own, which come after the state
  }
}

void AvControl::onLoaded() {
  loaded_ = true;
  if (wanted_speed_ == 0) {
    player_->pause();
  } else {
    player_->play();
    if (wanted_speed_ != 1) {
      is_rate_pending_ = (*player_)->setPlayRate(toRate(wanted_speed_)) == 0;
    }
  }
  room_->emit(id_, "loaded");
}

void AvControl::onComplete() {
  if (!queued_) {
    changeState(AvState::kFinished);
    return;
  }
  url_ = *queued_;
  queued_.reset();
  wanted_speed_ = 1;
  open();
}

void AvControl::onError(int error) {
  player_.reset();
  queued_.reset();
  changeState(AvState::kError, error);
  if (error == kAvErrorNotAvailableHere && encrypted_) {
    room_->emitLater(id_, "noRights", 0, 0,
                     vexa::rightsElement(rights_header_, "KID") + " " +
                         vexa::rightsElement(rights_header_, "LA_URL"));
  }
}

void AvControl::onPlayerEvent(const PlayerEvent& event) {
  if (event.a == vexa::PLAYER_EVENT_PLAY_RATE) {
    rate_ = event.b / kThousandths;
    is_rate_pending_ = false;
    updateSpeed();
  } else if (event.a == vexa::PLAYER_EVENT_TRACK_SELECTED) {
    room_->emit(id_, "component", event.b);
  } else if (event.a == vexa::PLAYER_EVENT_TRACKS_CHANGED) {
    room_->emit(id_, "components", event.b);
  } else if (event.a >= vexa::PLAYER_EVENT_TEXT_TRACK_ADDED &&
             event.a <= vexa::PLAYER_EVENT_TEXT_CUE) {
    room_->emit(id_, "cue", event.a, event.b, event.text);
  }
}

// Reported as a task of its own: the change may come from a call of the page.
void AvControl::changeState(AvState state, std::optional<int> error) {
  if (state == state_) {
    return;
  }
  state_ = state;
  error_ = error;
  updateSpeed();
  room_->emitLater(id_, "state", static_cast<double>(state), error.value_or(-1));
}

void AvControl::updateSpeed() {
  const bool moves = state_ == AvState::kPlaying || state_ == AvState::kBuffering;
  // While it buffers, a player that has not moved yet stands.
  const double speed = !moves || (state_ == AvState::kBuffering && speed_ == 0) ? 0 : rate_;
  if (speed == speed_ || (moves && is_rate_pending_)) {
    return;
  }
  speed_ = speed;
  room_->emitLater(id_, "speed", speed);
}

}  // namespace browser
