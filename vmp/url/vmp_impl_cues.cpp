#include <json/json.h>

#include <algorithm>

#include "vmp/url/track_kind.h"
#include "vmp/url/vmp_impl.h"

namespace vexa {
namespace {

// No more of a cue than a log line holds.
constexpr uint32_t kLoggedCueBytes = 1023;

std::string textOrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

void VmpImpl::VmpAddTextCueTrackCb(void* context, VexaMediaPlayerTextCueTrack_t* track) {
  if (track == nullptr) {
    EVLOG_INFO("NULL point");
    return;
  }
  EVLOG_INFO("index = %d, kind = %d, id = %s, lang = %s, label = %s, mode = %s, dispatch_type = %s",
             track->index, track->kind, printable(track->id), printable(track->language),
             printable(track->label), printable(track->mode), printable(track->dispatch_type));
  Json::Value document(Json::objectValue);
  document["index"] = track->index;
  document["kind"] = trackKindText(track->kind);
  document["id"] = textOrEmpty(track->id);
  document["language"] = textOrEmpty(track->language);
  document["label"] = textOrEmpty(track->label);
  document["mode"] = textOrEmpty(track->mode);
  document["dispatchtype"] = textOrEmpty(track->dispatch_type);
  const std::string text = document.toStyledString();

  VmpImpl* const player = receiver(context);
  if (player == nullptr) {
    return;
  }
  player->forward([&](IMediaPlayerListener& listener) {
    listener.onPlayerEvent(player->player_id_, PLAYER_EVENT_TEXT_TRACK_ADDED, 0, 0, text);
  });
  EVLOG_INFO("notify to add text track");
}

void VmpImpl::VmpAddTextCueCb(void* context, VexaMediaPlayerTextCue_t* cue) {
  if (cue == nullptr) {
    EVLOG_INFO("NULL point");
    return;
  }
  // The payload needs no terminator, so that the line must not look for one.
  const int logged = static_cast<int>(std::min(cue->size, kLoggedCueBytes));
  EVLOG_INFO("index = %d, id = %s, start = %d, end = %d, cue = %.*s", cue->index,
             printable(cue->id), cue->start, cue->end,
             cue->data != nullptr ? logged : static_cast<int>(kLoggedCueBytes),
             printable(cue->data));
  Json::Value document(Json::objectValue);
  document["index"] = cue->index;
  document["id"] = textOrEmpty(cue->id);
  document["start"] = cue->start;
  document["end"] = cue->end;
  document["cue"] = copyBytes(cue->data, cue->size);
  const std::string text = document.toStyledString();

  VmpImpl* const player = receiver(context);
  if (player == nullptr) {
    return;
  }
  player->forward([&](IMediaPlayerListener& listener) {
    listener.onPlayerEvent(player->player_id_, PLAYER_EVENT_TEXT_CUE, 0, 0, text);
  });
}

void VmpImpl::VmpRemoveTextCueTrackCb(void* context, int index) {
  EVLOG_INFO("remove index = %d", index);
  VmpImpl* const player = receiver(context);
  if (player == nullptr) {
    return;
  }
  player->forward([=](IMediaPlayerListener& listener) {
    listener.onPlayerEvent(player->player_id_, PLAYER_EVENT_TEXT_TRACK_REMOVED, index, 0, "");
  });
}

}  // namespace vexa
