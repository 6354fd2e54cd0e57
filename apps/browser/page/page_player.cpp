#include "apps/browser/page/page_player.h"

#include <json/json.h>

#include <utility>

#include "apps/browser/page/display_path.h"

namespace browser {
namespace {

using Kind = PlayerEvent::Kind;

const char* nameOf(Kind kind) {
  switch (kind) {
    case Kind::kLoaded:
      return "onLoaded";
    case Kind::kFirstFrame:
      return "onFirstFrameRendered";
    case Kind::kState:
      return "onPlayStateChanged";
    case Kind::kComplete:
      return "onPlayComplete";
    case Kind::kSeekComplete:
      return "onSeekComplete";
    case Kind::kPlayerEvent:
      return "onPlayerEvent";
    case Kind::kError:
      return "onError";
    case Kind::kVideoSize:
      return "onVideoSizeChanged";
    case Kind::kDuration:
      return "onDurationChanged";
    case Kind::kDrmInitData:
      return "onDrmInitData";
  }
  return "";
}

// The members of a JSON object, without its braces.
std::string traceOf(int id, const PlayerEvent& event) {
  Json::Value fields;
  fields["event"] = nameOf(event.kind);
  fields["object"] = id;
  switch (event.kind) {
    case Kind::kState:
      fields["state"] = event.a;
      fields["last"] = event.b;
      break;
    case Kind::kSeekComplete:
    case Kind::kDuration:
      fields["seconds"] = event.seconds;
      break;
    case Kind::kPlayerEvent:
      fields["code"] = event.a;
      fields["param1"] = event.b;
      fields["param2"] = event.c;
      fields["text"] = event.text;
      break;
    case Kind::kError:
      fields["error"] = event.a;
      fields["flag"] = event.b;
      break;
    case Kind::kVideoSize:
      fields["width"] = event.a;
      fields["height"] = event.b;
      break;
    case Kind::kDrmInitData:
      fields["type"] = event.a;
      fields["bytes"] = Json::UInt64{event.text.size()};
      break;
    default:
      break;
  }
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["precision"] = 6;
  writer["precisionType"] = "decimal";
  const std::string object = Json::writeString(writer, fields);
  return object.substr(1, object.size() - 2);
}

}  // namespace

PagePlayer::PagePlayer(DocumentRoom* room, int id, vexa::VexaLoadType type, Receiver receiver)
    : room_(room),
      display_(room->display()),
      id_(id),
      receiver_(std::make_shared<const Receiver>(std::move(receiver))),
      player_(vexa::IMediaPlayer::create(id, type)) {
  player_->setPlayerListener(this);
  if (player_->getLoadType() != vexa::LOAD_TYPE_URL) {
    display_->addMsePlayer();
  }
}

PagePlayer::~PagePlayer() {
  is_prepared_ = false;
  updateDisplay();
  if (player_->getLoadType() != vexa::LOAD_TYPE_URL) {
    display_->removeMsePlayer();
  }
  player_->stop(false);
  player_->destroy(false);
}

void PagePlayer::updateDisplay() {
  const bool is_shown = is_prepared_ && is_in_sight_;
  if (is_shown == is_shown_) {
    return;
  }
  is_shown_ = is_shown;
  if (is_shown_) {
    display_->addPausedPlayer();
  } else {
    display_->removePausedPlayer();
  }
}

int PagePlayer::play() {
  const int result = player_->play();
  if (result == 0) {
    has_played_ = true;
    is_prepared_ = false;
    updateDisplay();
  }
  return result;
}

int PagePlayer::pause() {
  const int result = player_->pause();
  is_prepared_ = result == 0 && !has_played_;
  updateDisplay();
  return result;
}

void PagePlayer::setWindow(const VexaRect& window) {
  is_in_sight_ = window.w > 0 && window.h > 0;
  updateDisplay();
  player_->setVideoWindow(window, false);
}

void PagePlayer::post(PlayerEvent event) {
  room_->tasks().post(life_, [this, event = std::move(event)] { deliver(event); });
}

void PagePlayer::deliver(const PlayerEvent& event) {
  if (room_->traced()) {
    room_->trace(traceOf(id_, event));
  }
  const auto receiver = receiver_;  // may end this object
  (*receiver)(event);
}

void PagePlayer::onLoaded(int /*id*/) { post({Kind::kLoaded}); }

void PagePlayer::onFirstFrameRendered(int /*id*/) { post({Kind::kFirstFrame}); }

void PagePlayer::onPlayStateChanged(int /*id*/, vexa::VexaMediaPlayerPlayState state,
                                    vexa::VexaMediaPlayerPlayState last) {
  post({Kind::kState, state, last});
}

void PagePlayer::onPlayComplete(int /*id*/) { post({Kind::kComplete}); }

void PagePlayer::onSeekComplete(int /*id*/, double seconds) {
  post({Kind::kSeekComplete, 0, 0, 0, seconds});
}

void PagePlayer::onPlayerEvent(int /*id*/, int code, int param1, int param2,
                               const std::string& text) {
  post({Kind::kPlayerEvent, code, param1, param2, 0, text});
}

void PagePlayer::onError(int /*id*/, int error, int flag, int /*reserved*/) {
  post({Kind::kError, error, flag});
}

void PagePlayer::onVideoSizeChanged(int /*id*/, unsigned int width, unsigned int height) {
  post({Kind::kVideoSize, static_cast<int>(width), static_cast<int>(height)});
}

void PagePlayer::onDurationChanged(int /*id*/, double seconds) {
  post({Kind::kDuration, 0, 0, 0, seconds});
}

void PagePlayer::onDrmInitData(int /*id*/, int type, const std::string& data, int /*reserved*/) {
  post({Kind::kDrmInitData, type, 0, 0, 0, data});
}

}  // namespace browser
