#include "apps/browser/page/track_list.h"

#include <json/json.h>

namespace browser {
namespace {

constexpr char kUnknownLanguage[] = "unknow";  // the library's word

Json::Value common(const vexa::VexaTrackInfoHeader& info, int index, bool encrypted) {
  Json::Value track;
  track["index"] = index;
  track["selected"] = info.selected;
  track["kind"] = info.kind;
  track["encoding"] = info.text;
  track["encrypted"] = encrypted;
  return track;
}

std::string languageOf(const std::string& language) {
  return language.empty() || language == kUnknownLanguage ? "und" : language;
}

Json::Value videoTrack(vexa::IMediaPlayer& player, int index, bool encrypted) {
  vexa::VexaVideoTrackInfo info;
  if (player.getTrackByIndex(vexa::TRACK_TYPE_VIDEO, index, &info) != 0) {
    return {};
  }
  // One of the two sizes is in the record only; the other is known for the track in use.
  unsigned int width = 0;
  unsigned int height = 0;
  if (info.selected && player.getVideoSize(&width, &height) != 0) {
    width = height = 0;
  }
  Json::Value track = common(info, index, encrypted);
  track["width"] = width != 0 ? width : info.width;
  track["height"] = height != 0 ? height : info.height;
  return track;
}

Json::Value audioTrack(vexa::IMediaPlayer& player, int index, bool encrypted) {
  vexa::VexaAudioTrackInfo info;
  if (player.getTrackByIndex(vexa::TRACK_TYPE_AUDIO, index, &info) != 0) {
    return {};
  }
  Json::Value track = common(info, index, encrypted);
  track["language"] = languageOf(info.language);
  track["audioDescription"] = info.audioDescription != 0;
  track["channels"] = info.audioChannels;
  return track;
}

Json::Value subtitleTrack(vexa::IMediaPlayer& player, int index, bool encrypted) {
  vexa::VexaSubtitleTrackInfo info;
  if (player.getTrackByIndex(vexa::TRACK_TYPE_SUBTITLE, index, &info) != 0) {
    return {};
  }
  Json::Value track = common(info, index, encrypted);
  track["language"] = languageOf(info.language);
  track["label"] = info.label;
  track["hearingImpaired"] = info.hearingImpaired;
  return track;
}

}  // namespace

std::string trackList(vexa::IMediaPlayer& player, vexa::VexaTrackType type, bool encrypted) {
  Json::Value tracks(Json::arrayValue);
  unsigned int count = 0;
  if (player.getTrackCount(type, &count) != 0) {
    count = 0;
  }
  for (unsigned int i = 0; i < count; ++i) {
    const int index = static_cast<int>(i);
    Json::Value track = type == vexa::TRACK_TYPE_VIDEO   ? videoTrack(player, index, encrypted)
                        : type == vexa::TRACK_TYPE_AUDIO ? audioTrack(player, index, encrypted)
                                                         : subtitleTrack(player, index, encrypted);
    if (!track.isNull()) {
      tracks.append(std::move(track));
    }
  }
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json::writeString(writer, tracks);
}

}  // namespace browser
