#include "apps/play/host.h"

#include "display_source/display_source_msg.h"

namespace play {
namespace {

// Where the arbiter's callback puts its request; null while no host exists.
EventQueue* display_queue = nullptr;

// A PC has one picture source only, so every switch succeeds.
VEXA_ERR switchDisplay(vexaDisplayerSource source) {
  if (display_queue != nullptr) {
    display_queue->push({EventKind::kDisplay, source});
  }
  return 0;
}

constexpr vexa::VexaTrackType kTypes[] = {vexa::TRACK_TYPE_VIDEO, vexa::TRACK_TYPE_AUDIO,
                                          vexa::TRACK_TYPE_SUBTITLE};

constexpr int kNormalRate = 1000;  // Unit: thousandths
constexpr int kNotOffered = -3;    // as the player itself returns

void copyHeader(const vexa::VexaTrackInfoHeader& header, Track* track) {
  track->selected = header.selected;
  track->kind = header.kind;
  track->label = header.text;
}

}  // namespace

void Host::Delete::operator()(vexa::IMediaPlayer* player) const {
  player->destroy(false);
  delete player;
}

Host::Host(EventQueue* queue, bool mse)
    : queue_(queue),
      player_(vexa::IMediaPlayer::create(0, mse ? vexa::LOAD_TYPE_MSE : vexa::LOAD_TYPE_URL)),
      feeder_(mse ? std::make_unique<MseFeeder>(player_.get()) : nullptr) {
  display_queue = queue;
  VexaDisplaySourceMsg::getInstance()->registerChangeDisplaySourceCallback(switchDisplay);
  player_->setPlayerListener(this);
}

Host::~Host() {
  end();
  display_queue = nullptr;
}

void Host::end() {
  feeder_.reset();
  player_.reset();
}

// A fed player plays and pauses by its rate, and knows no other speed.
int Host::play() {
  return feeder_ != nullptr ? player_->setPlayRate(kNormalRate) : player_->play();
}

int Host::pause() { return feeder_ != nullptr ? player_->setPlayRate(0) : player_->pause(); }

int Host::seek(double seconds) {
  const int result = player_->seek(seconds);
  if (feeder_ != nullptr && result == 0) {
    feeder_->seek(seconds);
  }
  return result;
}

int Host::setRate(int rate) {
  return feeder_ != nullptr && rate != kNormalRate ? kNotOffered : player_->setPlayRate(rate);
}

int Host::setVolume(int percent) {
  if (feeder_ == nullptr) {
    return player_->setVolume(percent);
  }
  return player_->attachMSEDataSink()->setAudioVolume(percent);
}

std::vector<Track> Host::tracks() {
  std::vector<Track> tracks;
  for (const vexa::VexaTrackType type : kTypes) {
    unsigned int count = 0;
    if (player_->getTrackCount(type, &count) != 0) {
      continue;
    }
    for (unsigned int index = 0; index < count; ++index) {
      Track track{type, static_cast<int>(index), false, {}, {}, {}};
      describeTrack(&track);
      tracks.push_back(track);
    }
  }
  return tracks;
}

void Host::describeTrack(Track* track) {
  if (track->type == vexa::TRACK_TYPE_VIDEO) {
    vexa::VexaVideoTrackInfo info;
    if (player_->getTrackByIndex(vexa::TRACK_TYPE_VIDEO, track->index, &info) != 0) {
      return;
    }
    copyHeader(info, track);
    // The player reports one of the two sizes only; the other is known for the track in use.
    unsigned int width = 0;
    unsigned int height = 0;
    if (info.selected && player_->getVideoSize(&width, &height) != 0) {
      width = height = 0;
    }
    track->width = static_cast<int>(info.width != 0 ? info.width : width);
    track->height = static_cast<int>(info.height != 0 ? info.height : height);
  } else if (track->type == vexa::TRACK_TYPE_AUDIO) {
    vexa::VexaAudioTrackInfo info;
    if (player_->getTrackByIndex(vexa::TRACK_TYPE_AUDIO, track->index, &info) != 0) {
      return;
    }
    copyHeader(info, track);
    track->language = info.language;
    track->channels = info.audioChannels;
    track->for_impaired = info.audioDescription != 0;
  } else {
    vexa::VexaSubtitleTrackInfo info;
    if (player_->getTrackByIndex(vexa::TRACK_TYPE_SUBTITLE, track->index, &info) != 0) {
      return;
    }
    copyHeader(info, track);
    track->language = info.language;
    track->label = info.label;
    track->for_impaired = info.hearingImpaired;
  }
}

int Host::addSubtitle(const std::string& url) {
  vexa::VexaSubtitleTrackInfo info;
  info.url = url;
  info.kind = "subtitles";
  const int added = player_->setParam(vexa::E_PARAM_TYPE_ADD_SUBTITLE_URL, &info, sizeof info);
  if (added != 0) {
    return added;
  }
  return player_->setParam(vexa::E_PARAM_TYPE_SELECT_SUBTITLE_URL, url.data(),
                           static_cast<unsigned int>(url.size()));
}

int Host::setLoop(int32_t passes) {
  return player_->setParam(vexa::E_PARAM_TYPE_LOOP_COUNT, &passes, sizeof passes);
}

double Host::position() {
  double seconds = 0;
  return player_ != nullptr && player_->getCurrentPosition(&seconds) == 0 ? seconds : -1;
}

double Host::bufferedEnd() {
  if (feeder_ != nullptr) {
    return feeder_->fedEnd();
  }
  double range[2] = {};
  unsigned int size = sizeof range;
  if (player_ == nullptr || player_->getParam(vexa::E_PARAM_TYPE_BUFFERED, range, &size) != 0) {
    return -1;
  }
  return range[1];
}

void Host::onLoaded(int /*id*/) { queue_->push({EventKind::kLoaded}); }

void Host::onFirstFrameRendered(int /*id*/) { queue_->push({EventKind::kFirstFrame}); }

void Host::onPlayStateChanged(int /*id*/, vexa::VexaMediaPlayerPlayState state,
                              vexa::VexaMediaPlayerPlayState last) {
  queue_->push({EventKind::kState, state, last});
}

void Host::onPlayComplete(int /*id*/) { queue_->push({EventKind::kComplete}); }

void Host::onSeekComplete(int /*id*/, double seconds) {
  queue_->push({EventKind::kSeekComplete, 0, 0, 0, seconds});
}

void Host::onPlayerEvent(int /*id*/, int code, int param1, int param2, const std::string& text) {
  queue_->push({EventKind::kPlayerEvent, code, param1, param2, 0, text});
}

void Host::onError(int /*id*/, int error, int flag, int reserved) {
  queue_->push({EventKind::kError, error, flag, reserved});
}

void Host::onVideoSizeChanged(int /*id*/, unsigned int width, unsigned int height) {
  queue_->push({EventKind::kVideoSize, static_cast<int>(width), static_cast<int>(height)});
}

void Host::onDurationChanged(int /*id*/, double seconds) {
  queue_->push({EventKind::kDuration, 0, 0, 0, seconds});
}

void Host::onDrmInitData(int /*id*/, int type, const std::string& data, int /*reserved*/) {
  queue_->push({EventKind::kDrmInitData, type, 0, 0, 0, data});
}

}  // namespace play
