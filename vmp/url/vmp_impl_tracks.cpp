#include <cstring>

#include "vmp/numeric.h"
#include "vmp/url/track_kind.h"
#include "vmp/url/vmp_impl.h"

namespace vexa {
namespace {

// A text field of the engine: ends at the terminator or with the field.
template <std::size_t kSize>
std::string fieldText(const char (&field)[kSize]) {
  return std::string(field, strnlen(field, kSize));
}

template <std::size_t kSize>
std::string languageText(const char (&field)[kSize]) {
  return field[0] == '\0' ? "unknow" : fieldText(field);
}

VexaTrackInfoHeader headerOf(const VexaMediaPlayerTrackInfo_t& track, VexaTrackType type,
                             int index) {
  VexaTrackInfoHeader header;
  header.index = index;
  header.extra2 = track.extra2;
  header.selected = track.selected != 0;
  header.reserved_flag = false;
  header.kind = trackKindText(track.kind);
  header.type = type;
  header.extra1 = track.extra1;
  header.extra3 = track.has_extra3 != 0 ? track.extra3 : 0;
  header.text = fieldText(track.text);
  return header;
}

// Only the side that the pixels stretch is written; the browser has initialised the other.
void fillVideo(const VexaMediaPlayerTrackInfo_t& track, VexaVideoTrackInfo* info) {
  if (track.pixel_aspect_ratio >= 1.0) {
    info->width = toUint32(track.width * track.pixel_aspect_ratio);
  } else if (track.pixel_aspect_ratio > 0.0) {
    info->height = toUint32(track.height / track.pixel_aspect_ratio);
  }
}

void fillAudio(const VexaMediaPlayerTrackInfo_t& track, VexaAudioTrackInfo* info) {
  info->audioDescription = track.audio_description;
  info->audioChannels = track.audio_channels;
  info->language = languageText(track.language);
}

void fillSubtitle(const VexaMediaPlayerTrackInfo_t& track, VexaSubtitleTrackInfo* info) {
  info->hearingImpaired = track.hearing_impaired != 0;
  info->language = languageText(track.language);
  info->label = fieldText(track.label);
}

// The caller's record, with the part that all kinds share already written.
template <typename Info>
Info* beginRecord(void* record, VexaTrackInfoHeader&& header) {
  auto* const info = static_cast<Info*>(record);
  static_cast<VexaTrackInfoHeader&>(*info) = std::move(header);
  return info;
}

}  // namespace

int VmpImpl::getTrackCount(const VexaTrackType& type, unsigned int* count) {
  if (count == nullptr) {
    return kFailed;
  }
  if (vexa_media_player_get_track_count(engine_.load(), engineTrackType(type), count) != 0) {
    MLOG_INFO("failed !!!");
    return kFailed;
  }
  MLOG_INFO("type:%d, count:%u", type, *count);
  return kOk;
}

int VmpImpl::getTrackByIndex(const VexaTrackType& type, int index, void* info) {
  MLOG_INFO("type:%d, index:%d", type, index);
  VexaMediaPlayerTrackInfo_t track = {};
  const int result =
      vexa_media_player_get_track_info(engine_.load(), engineTrackType(type), index, &track);
  if (info == nullptr || result != 0) {  // the engine is called even without a record to fill
    MLOG_INFO("call vexa_media_player_get_track_info failed: type:%d, index:%d", type, index);
    return kFailed;
  }
  VexaTrackInfoHeader header = headerOf(track, type, index);
  if (type == TRACK_TYPE_VIDEO) {
    auto* const video = beginRecord<VexaVideoTrackInfo>(info, std::move(header));
    fillVideo(track, video);
    MLOG_INFO("type video. width:%u, height:%u", video->width, video->height);
  } else if (type == TRACK_TYPE_AUDIO) {
    auto* const audio = beginRecord<VexaAudioTrackInfo>(info, std::move(header));
    fillAudio(track, audio);
    MLOG_INFO("type audio. audioDescription:%d, audioChannels:%d, language:%s",
              audio->audioDescription, audio->audioChannels, audio->language.c_str());
  } else if (type == TRACK_TYPE_SUBTITLE) {
    auto* const subtitle = beginRecord<VexaSubtitleTrackInfo>(info, std::move(header));
    fillSubtitle(track, subtitle);
    MLOG_INFO("type subtitle. hearingImpaired:%d, kind:%s, label:%s, language:%s",
              subtitle->hearingImpaired, subtitle->kind.c_str(), subtitle->label.c_str(),
              subtitle->language.c_str());
  } else {
    MLOG_INFO("Invalid Type:%d", type);
    return kFailed;
  }
  return kOk;
}

int VmpImpl::selectTrack(const VexaTrackType& type, int index) {
  MLOG_INFO("type:%d, index:%d", type, index);
  // Brings back a picture that unselecting has blanked: the window as requested, not fitted.
  if (type == TRACK_TYPE_VIDEO) {
    sendVideoRect(geometry_.values().window);
  }
  if (vexa_media_player_select_track(engine_.load(), engineTrackType(type), index) != 0) {
    return kFailed;
  }
  notify([&](IMediaPlayerListener& listener) {
    listener.onPlayerEvent(player_id_, PLAYER_EVENT_TRACK_SELECTED, type, index, "");
  });
  return kOk;
}

int VmpImpl::unselectTrack(const VexaTrackType& type, int index) {
  MLOG_INFO("type:%d, index:%d", type, index);
  const VexaMediaPlayerHandle engine = engine_.load();
  if (type == TRACK_TYPE_VIDEO && index == -1) {
    blankVideo();
  } else if (type == TRACK_TYPE_VIDEO) {
    VexaMediaPlayerTrackInfo_t track = {};
    if (vexa_media_player_get_track_info(engine, VEXA_MEDIA_PLAYER_TRACK_VIDEO, index, &track) !=
        0) {
      MLOG_INFO("call vexa_media_player_get_track_info failed: type:%d, index:%d", type, index);
      return kFailed;
    }
    if (track.selected != 0) {
      blankVideo();
    }
  }
  if (vexa_media_player_unselect_track(engine, engineTrackType(type), index) != 0) {
    MLOG_INFO("failed !!!");
    return kFailed;
  }
  notify([&](IMediaPlayerListener& listener) {
    listener.onPlayerEvent(player_id_, PLAYER_EVENT_TRACK_SELECTED, type, index, "");
  });
  return kOk;
}

// Takes the picture off the screen; the stored window stays for the next selection.
void VmpImpl::blankVideo(CallSite site) {
  MLOG_INFO_AT(site, "set video size(0,0,0,0)");
  sendVideoRect(VexaRect{0, 0, 0, 0});
}

void VmpImpl::VexaMediaPlayerTrackInfo_tChangeCb(void* context, VexaMediaPlayerTrackType_e type) {
  EVLOG_INFO("context:%p, type:%d", context, type);
  VmpImpl* const player = receiver(context);
  if (player == nullptr) {
    return;
  }
  player->forward([=](IMediaPlayerListener& listener) {
    listener.onPlayerEvent(player->player_id_, PLAYER_EVENT_TRACKS_CHANGED, browserTrackType(type),
                           0, "");
  });
  EVLOG_DEBUG("VexaMediaPlayerTrackInfo_tChangeCb Leave");
}

}  // namespace vexa
