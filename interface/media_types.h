// Selector types and track records that the browser and the players share.
//
// Every enumeration has the fixed underlying type int32_t: values outside the enumerators cross the
// interface and stay defined.
#ifndef INTERFACE_MEDIA_TYPES_H_
#define INTERFACE_MEDIA_TYPES_H_

#include <cstdint>
#include <string>

#include "vexa_types.h"

namespace vexa {

using ::VexaRect;

// Which player the factory builds: 0 the URL player, every other value the MSE player.
enum VexaLoadType : int32_t {
  LOAD_TYPE_URL = 0,
  LOAD_TYPE_MSE = 1,
};

// What a player reports about its playback.
enum VexaMediaPlayerPlayState : int32_t {
  PLAY_STATE_NULL = 0,
  PLAY_STATE_INIT = 1,
  PLAY_STATE_LOADING = 2,
  PLAY_STATE_LOADED = 3,
  PLAY_STATE_PAUSED = 4,
  PLAY_STATE_PLAYING = 5,
  PLAY_STATE_SEEKING = 6,
  PLAY_STATE_BUFFERING = 7,
  PLAY_STATE_COMPLETED = 8,
  PLAY_STATE_STOPPED = 9,
  PLAY_STATE_ERROR = 10,
};

// Kind of a media track. The engine counts the same kinds from 1.
enum VexaTrackType : int32_t {
  TRACK_TYPE_VIDEO = 0,
  TRACK_TYPE_AUDIO = 1,
  TRACK_TYPE_SUBTITLE = 2,
};

// Selector of `IMediaPlayer::setParam` and `getParam`. Values that are not named here are refused.
enum ParamType : int32_t {
  E_PARAM_TYPE_RESERVED_2 = 2,         // set: accepted and ignored
  E_PARAM_TYPE_TIMELINE_SHIFT = 5,     // get: one double, the stream's start date
  E_PARAM_TYPE_BUFFERED = 6,           // get: two doubles, start and end. Unit: seconds
  E_PARAM_TYPE_SEEKABLE_RANGE = 8,     // get: two doubles, start and end. Unit: seconds
  E_PARAM_TYPE_LOOP_COUNT = 13,        // set: one int32_t, passes of each load until stop
  E_PARAM_TYPE_ADD_SUBTITLE_URL = 20,  // set: a VexaSubtitleTrackInfo: url, kind, label, language
  E_PARAM_TYPE_SELECT_SUBTITLE_URL = 21,  // set: text, URL of an added subtitle file
  E_PARAM_TYPE_SET_FONT = 22,             // set: text, path of the subtitle font file
  E_PARAM_TYPE_USER_AGENT = 28,           // set: text, User-Agent of the engine's requests
};

// What all track records begin with. The caller constructs and destroys the records, and must
// initialise them before `getTrackByIndex`: not every field is written.
struct VexaTrackInfoHeader {
  int32_t index = 0;           // the requested index
  uint32_t extra2 = 0;         // extra1 to extra3 and text: the engine's values, passed through
  bool selected = false;       // true for the track in use
  bool reserved_flag = false;  // always written false
  std::string kind;            // "main", "subtitles", ...; "none" for an unknown kind
  int32_t type = 0;            // VexaTrackType
  uint32_t extra1 = 0;
  uint32_t extra3 = 0;  // 0 when the engine has none
  std::string text;
};

// A video track. One of the two sizes is written: the one that the pixel aspect ratio stretches.
// The other keeps what the caller stored, and both do when the ratio is unknown.
struct VexaVideoTrackInfo : VexaTrackInfoHeader {
  uint32_t width = 0;   // Unit: display pixels. Written when pixels are square or wide.
  uint32_t height = 0;  // Unit: display pixels. Written when pixels are tall.
};

// An audio track.
struct VexaAudioTrackInfo : VexaTrackInfoHeader {
  int32_t reserved = 0;          // not written
  int32_t audioDescription = 0;  // 1: describes the picture
  int32_t audioChannels = 0;
  std::string language;  // "unknow" when the engine does not know it
};

// A subtitle track. For E_PARAM_TYPE_ADD_SUBTITLE_URL the browser fills url, kind, label, language.
struct VexaSubtitleTrackInfo : VexaTrackInfoHeader {
  bool hearingImpaired = false;
  std::string url;       // not written
  std::string language;  // "unknow" when the engine does not know it
  std::string reserved;  // not written
  std::string label;
};

}  // namespace vexa

#endif  // INTERFACE_MEDIA_TYPES_H_
