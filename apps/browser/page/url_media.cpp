#include "apps/browser/page/url_media.h"

#include <cmath>
#include <limits>

#include "apps/browser/page/page_drm_agent.h"
#include "apps/browser/page/track_list.h"

namespace browser {
namespace {

constexpr int kTracksChangedEvent = 8;
constexpr int kFirstCueEvent = 9;
constexpr int kLastCueEvent = 11;
constexpr int kConnectionError = 1;  // of the listener

constexpr int kHaveCurrentData = 2;
constexpr int kHaveEnoughData = 4;

}  // namespace

void UrlMedia::open(const std::string& url) {
  if (!room_->mayLoad(url)) {
    room_->emitLater(id_, "failed", kMediaErrorSourceNotSupported);
    return;
  }
  room_->beforeLoad();
  player_ = std::make_unique<PagePlayer>(room_, id_, vexa::LOAD_TYPE_URL,
                                         [this](const PlayerEvent& event) { onPlayer(event); });
  if ((*player_)->load(url.c_str()) != 0) {
    player_.reset();
    room_->emitLater(id_, "failed", kMediaErrorSourceNotSupported);
  }
}

void UrlMedia::play() {
  wants_to_play_ = true;
  if (loaded_) {
    player_->play();
  }
}

void UrlMedia::pause() {
  wants_to_play_ = false;
  if (loaded_) {
    player_->pause();
  }
}

void UrlMedia::seek(double seconds) {
  // The element waits for an end of every seek that it began.
  if (!loaded_ || (*player_)->seek(seconds) != 0) {
    room_->emitLater(id_, "seeked");
  }
}

void UrlMedia::setRate(double rate) {
  if (loaded_) {
    (*player_)->setPlayRate(static_cast<int>(std::lround(rate * 1000)));
  }
}

void UrlMedia::setVolume(int percent) {
  if (player_ != nullptr) {
    (*player_)->setVolume(percent);
  }
}

void UrlMedia::setWindow(const VexaRect& window) {
  if (player_ != nullptr) {
    player_->setWindow(window);
  }
}

double UrlMedia::position() const {
  double seconds = 0;
  return player_ != nullptr && (*player_)->getCurrentPosition(&seconds) == 0 ? seconds : 0;
}

std::vector<double> UrlMedia::range(vexa::ParamType type) const {
  std::array<double, 2> ends{};
  unsigned int size = sizeof ends;
  if (!loaded_ || (*player_)->getParam(type, ends.data(), &size) != 0 || !(ends[1] > ends[0])) {
    return {};
  }
  return {ends[0], ends[1]};
}

std::vector<double> UrlMedia::buffered() const { return range(vexa::E_PARAM_TYPE_BUFFERED); }

std::vector<double> UrlMedia::seekable() const {
  std::vector<double> ends = range(vexa::E_PARAM_TYPE_SEEKABLE_RANGE);
  if (ends.empty() && loaded_ && duration_ > 0) {
    return {0, duration_};
  }
  return ends;
}

std::string UrlMedia::tracks(vexa::VexaTrackType type) const {
  return loaded_ ? trackList(**player_, type, false) : "[]";
}

void UrlMedia::select(vexa::VexaTrackType type, int index, bool selected) {
  if (!loaded_) {
    return;
  }
  if (selected) {
    (*player_)->selectTrack(type, index);
  } else {
    (*player_)->unselectTrack(type, index);
  }
}

void UrlMedia::onPlayer(const PlayerEvent& event) {
  using Kind = PlayerEvent::Kind;
  switch (event.kind) {
    case Kind::kState:
      onState(event.a);
      break;
    case Kind::kLoaded:
      onLoaded();
      break;
    case Kind::kFirstFrame:
      room_->emit(id_, "picture");
      break;
    case Kind::kComplete:
      room_->emit(id_, "ended");
      break;
    case Kind::kSeekComplete:
      room_->emit(id_, "seeked");
      break;
    case Kind::kError:
      // Before anything could be played, the element only knows that it cannot play this.
      fail(!loaded_                      ? kMediaErrorSourceNotSupported
           : event.a == kConnectionError ? kMediaErrorNetwork
                                         : kMediaErrorDecode);
      break;
    case Kind::kVideoSize:
      room_->emit(id_, "size", event.a, event.b);
      break;
    case Kind::kDuration:
      duration_ = event.seconds;
      room_->emit(id_, "duration", duration_);
      break;
    case Kind::kPlayerEvent:
      onPlayerEvent(event);
      break;
    case Kind::kDrmInitData:
      room_->drm()->acquire(event.text);
      break;
  }
}

void UrlMedia::onState(int state) {
  if (state == vexa::PLAY_STATE_PLAYING) {
    has_played_ = true;
    room_->emit(id_, "ready", kHaveEnoughData);
  } else if (state == vexa::PLAY_STATE_BUFFERING && has_played_) {
    room_->emit(id_, "ready", kHaveCurrentData);
  }
}

void UrlMedia::onLoaded() {
  loaded_ = true;
  if (wants_to_play_) {
    player_->play();
  } else {
    player_->pause();  // shows the first picture
  }
  room_->emit(id_, "metadata",
              duration_ > 0 ? duration_ : std::numeric_limits<double>::quiet_NaN());
  room_->emit(id_, "ready", kHaveEnoughData);
}

void UrlMedia::onPlayerEvent(const PlayerEvent& event) {
  if (event.a == kTracksChangedEvent) {
    room_->emit(id_, "tracks", event.b);
  } else if (event.a >= kFirstCueEvent && event.a <= kLastCueEvent) {
    room_->emit(id_, "cue", event.a, event.b, event.text);
  }
}

void UrlMedia::fail(int code) {
  player_.reset();
  loaded_ = false;
  room_->emit(id_, "failed", code);
}

}  // namespace browser
