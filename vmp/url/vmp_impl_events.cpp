#include <json/json.h>

#include "vmp/numeric.h"
#include "vmp/url/vmp_impl.h"

namespace vexa {
namespace {

// A picture's display size: pixels that are not square stretch one of the two sides.
struct DisplaySize {
  uint32_t width;
  uint32_t height;
};

DisplaySize displaySize(const VexaMediaPlayerMetaData_t& data) {
  DisplaySize size = {static_cast<uint32_t>(data.width), static_cast<uint32_t>(data.height)};
  if (data.pixel_aspect_ratio >= 1.0) {
    size.width = toUint32(data.width * data.pixel_aspect_ratio);
  } else if (data.pixel_aspect_ratio > 0.0) {
    size.height = toUint32(data.height / data.pixel_aspect_ratio);
  }
  return size;
}

}  // namespace

VmpImpl* VmpImpl::receiver(void* context, CallSite site) {
  auto* const player = static_cast<VmpImpl*>(context);
  if (player == nullptr || player->listener_.load() == nullptr) {
    OBJECT_LOG_INFO_AT(nullptr, site, "NULL point");
    return nullptr;
  }
  return player;
}

void VmpImpl::NotifyCurrentPlayState(VexaMediaPlayerPlayState state) {
  const VexaMediaPlayerPlayState last = last_state_.load();
  MLOG_INFO("last state:%s, current state:%s", playStateText(last), playStateText(state));
  notify([&](IMediaPlayerListener& listener) {
    if (state == last) {
      return;
    }
    listener.onPlayStateChanged(player_id_, state, last);
    last_state_.store(state);
  });
}

void VmpImpl::VexaMediaPlayerState_eChangeCb(void* context, VexaMediaPlayerState_e state) {
  EVLOG_INFO("state:%d", state);
  VmpImpl* const player = receiver(context);
  if (player == nullptr) {
    return;
  }

  const VexaMediaPlayerPlayState play_state = playStateOf(state);
  if (play_state != PLAY_STATE_NULL) {
    player->NotifyCurrentPlayState(play_state);
  } else {
    EVLOG_INFO("VexaMediaPlayerState_e:%d is invalid!", state);
  }

  const int id = player->player_id_;
  if (state == VEXA_MEDIA_PLAYER_STATE_PLAYING) {
    EVLOG_INFO("PLAYING");
    if (!player->first_frame_reported_.load()) {
      EVLOG_INFO("state:PLAYING. call onFirstFrameRendered");
      player->first_frame_reported_.store(true);
      player->forward([id](IMediaPlayerListener& listener) { listener.onFirstFrameRendered(id); });
    }
  } else if (state == VEXA_MEDIA_PLAYER_STATE_FINISHED) {
    EVLOG_INFO("state:FINISHED. call onPlayComplete");
    player->forward([id](IMediaPlayerListener& listener) { listener.onPlayComplete(id); });
  } else if (state == VEXA_MEDIA_PLAYER_STATE_LOADED) {
    EVLOG_INFO("state:LOADED. call onLoaded");
    player->forward([id](IMediaPlayerListener& listener) { listener.onLoaded(id); });
  }
  EVLOG_DEBUG("VexaMediaPlayerState_eChangeCb Leave");
}

void VmpImpl::VmpErrorCb(void* context, VexaMediaError_e error, VexaMediaSubError_e sub_error) {
  EVLOG_INFO("context:%p error:%d, sub_err:%d", context, error, sub_error);
  VmpImpl* const player = receiver(context);
  if (player == nullptr) {
    return;
  }
  player->NotifyCurrentPlayState(PLAY_STATE_ERROR);
  const int flag = sub_error == VEXA_MEDIA_SUB_ERROR_FLAGGED ? 1 : 0;
  player->forward([=](IMediaPlayerListener& listener) {
    listener.onError(player->player_id_, browserErrorOf(error), flag, 0);
  });
  EVLOG_DEBUG("VmpErrorCb Leave");
}

void VmpImpl::vexa_media_player_seekDoneCb(void* context) {
  EVLOG_INFO("context:%p", context);
  VmpImpl* const player = receiver(context);
  if (player == nullptr) {
    return;
  }
  const SeekState::End end = player->seek_.beginEnd();
  if (!end.inside_call) {
    player->notifySeekDone(end, CallSite::here());
  }
}

// Notifies first and ends the seek afterwards: inside the event the position still reads as
// requested.
void VmpImpl::notifySeekDone(const SeekState::End& end, CallSite site) {
  double position = 0.0;
  if (end.position.has_value()) {
    position = *end.position;
  } else {
    getCurrentPosition(&position);
  }
  OBJECT_LOG_INFO_AT(nullptr, site, "pos:%f", position);
  notifyAs(
      nullptr,
      [&](IMediaPlayerListener& listener) { listener.onSeekComplete(player_id_, position); }, site);
  seek_.finishEnd(end.seek);
  OBJECT_LOG_DEBUG_AT(nullptr, site, "vexa_media_player_seekDoneCb Leave");
}

void VmpImpl::vexa_media_player_startRateChangeCb(void* context, double rate) {
  EVLOG_INFO("context:%p playrate:%f", context, rate);
  VmpImpl* const player = receiver(context);
  if (player == nullptr) {
    return;
  }
  player->forward([=](IMediaPlayerListener& listener) {
    listener.onPlayerEvent(player->player_id_, PLAYER_EVENT_PLAY_RATE, toInt32(rate * 1000.0), 0,
                           "");
  });
  EVLOG_DEBUG("vexa_media_player_startRateChangeCb Leave");
}

void VmpImpl::VexaMediaPlayerMetaData_tCb(void* context, VexaMediaPlayerMetaData_t* data) {
  EVLOG_DEBUG("context(%p)", context);
  if (data == nullptr) {
    EVLOG_INFO("NULL point");
    return;
  }
  VmpImpl* const player = receiver(context);
  if (player == nullptr) {
    return;
  }
  if (data->type == VEXA_MEDIA_PLAYER_META_DATA_DURATION) {
    player->onMetaDuration(data->duration, CallSite::here());
  } else if (data->type == VEXA_MEDIA_PLAYER_META_DATA_VIDEO_SIZE) {
    const DisplaySize size = displaySize(*data);
    EVLOG_INFO("size:%u-%u duration:%f", size.width, size.height, data->duration);
    player->saveVideoSize(size.width, size.height);
    player->forward([=](IMediaPlayerListener& listener) {
      listener.onVideoSizeChanged(player->player_id_, size.width, size.height);
    });
  }
  EVLOG_DEBUG("VexaMediaPlayerMetaData_tCb Leave");
}

void VmpImpl::onMetaDuration(double duration, CallSite site) {
  duration_.store(duration);
  notifyAs(
      nullptr,
      [&](IMediaPlayerListener& listener) { listener.onDurationChanged(player_id_, duration); },
      site);
  Json::Value range(Json::objectValue);
  range["start"] = 0.0;
  range["end"] = duration;
  const std::string text = range.toStyledString();
  notifyAs(
      nullptr,
      [&](IMediaPlayerListener& listener) {
        listener.onPlayerEvent(player_id_, PLAYER_EVENT_DURATION, 0, 0, text);
      },
      site);
}

}  // namespace vexa
