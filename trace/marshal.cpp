#include "trace/marshal.h"

#include <cstring>

namespace trace {
namespace {

using vexa::VexaAudioTrackInfo;
using vexa::VexaSubtitleTrackInfo;
using vexa::VexaTrackInfoHeader;
using vexa::VexaVideoTrackInfo;

// A text field of a record: ends at the terminator or with the field.
template <std::size_t kSize>
std::string_view fieldOf(const char (&field)[kSize]) {
  return {field, strnlen(field, kSize)};
}

void encodeUrl(Encoder& out, const Policy& policy, std::string_view url) {
  encodeText(out, policy, kUrl, url);
}

// Texts that only some kinds of track have.
void encodeTail(Encoder& out, int64_t a, int64_t b, std::string_view language,
                std::string_view label) {
  out.integer(a);
  out.integer(b);
  out.bytes(language);
  out.bytes(label);
}

}  // namespace

void encodeText(Encoder& out, const Policy& policy, Kind kind, std::string_view text) {
  const SecretsKept& kept = policy.kept;
  if (kind == kUrl && !kept.url_credentials) {
    out.bytes(text.find("://") == std::string_view::npos ? std::string(text)
                                                         : withoutCredentials(text));
  } else if (kind == kMessage) {
    out.bytes(withoutSecrets(text, kept));
  } else if ((kind == kCustomData && !kept.custom_data) ||
             (kind == kRequest && !kept.licence_request)) {
    out.bytes(replacementOf(text));
  } else if (kind == kAnswer && !kept.licence_answer) {
    out.bytes(withoutAnswer(text));
  } else {
    out.bytes(text);
  }
}

void encodeRect(Encoder& out, const VexaRect& rect) {
  out.group(4);
  for (const int32_t side : {rect.x, rect.y, rect.w, rect.h}) {
    out.integer(side);
  }
}

void encodeFrame(Encoder& out, const Policy& policy, std::string_view frame) {
  if (policy.frames) {
    out.bytes(frame, kMaxFrame);
  } else {
    out.digest(frame.data(), frame.size());
  }
}

void encodeRecord(Encoder& out, const Policy&, const VexaMediaInitParam& record) {
  out.group(4);
  out.text(record.gst_debug);
  out.text(record.log_path);
  out.integer(record.word6);
  out.integer(record.log_level);
}

void encodeRecord(Encoder& out, const Policy&, const VexaMediaPlayerMetaData_t& record) {
  out.group(5);
  out.integer(record.type);
  out.real(record.duration);
  out.integer(record.width);
  out.integer(record.height);
  out.real(record.pixel_aspect_ratio);
}

void encodeRecord(Encoder& out, const Policy&, const VexaMediaPlayerTextCueTrack_t& record) {
  out.group(7);
  out.integer(record.index);
  out.integer(record.kind);
  for (const char* const text :
       {record.id, record.language, record.label, record.mode, record.dispatch_type}) {
    out.text(text);
  }
}

void encodeRecord(Encoder& out, const Policy&, const VexaMediaPlayerTextCue_t& record) {
  out.group(5);
  out.integer(record.index);
  out.text(record.id);
  out.integer(record.start);
  out.integer(record.end);
  if (record.data != nullptr) {
    out.bytes({record.data, record.size});
  } else {
    out.none();
  }
}

void encodeRecord(Encoder& out, const Policy& policy, const VexaMseFrame& record) {
  out.group(3);
  out.integer(record.type);
  encodeFrame(out, policy, viewOf(record.data, record.size));
  out.integer(static_cast<int64_t>(record.timestamp));
}

void encodeRecord(Encoder& out, const Policy&, const VexaMediaPlayerTrackInfo_t& record) {
  out.group(14);
  out.bytes(fieldOf(record.text));
  out.real(record.pixel_aspect_ratio);
  out.bytes(fieldOf(record.language));
  out.integer(record.audio_description);
  out.integer(record.audio_channels);
  out.integer(record.hearing_impaired);
  out.integer(record.kind);
  out.bytes(fieldOf(record.label));
  out.integer(record.extra1);
  out.integer(record.extra2);
  if (record.has_extra3 != 0) {
    out.integer(record.extra3);
  } else {
    out.none();
  }
  out.integer(record.selected);
  out.integer(record.width);
  out.integer(record.height);
}

void encodeBrowserTrack(Encoder& out, int32_t type, const void* record) {
  if (type < vexa::TRACK_TYPE_VIDEO || type > vexa::TRACK_TYPE_SUBTITLE) {
    out.none();
    return;
  }
  const auto& header = *static_cast<const VexaTrackInfoHeader*>(record);
  out.group(12);
  out.integer(header.index);
  out.bytes(header.kind);
  out.integer(header.type);
  out.integer(header.selected);
  out.bytes(header.text);
  out.integer(header.extra1);
  out.integer(header.extra2);
  out.integer(header.extra3);
  if (type == vexa::TRACK_TYPE_VIDEO) {
    const auto& track = static_cast<const VexaVideoTrackInfo&>(header);
    encodeTail(out, track.width, track.height, {}, {});
  } else if (type == vexa::TRACK_TYPE_AUDIO) {
    const auto& track = static_cast<const VexaAudioTrackInfo&>(header);
    encodeTail(out, track.audioDescription, track.audioChannels, track.language, {});
  } else {
    const auto& track = static_cast<const VexaSubtitleTrackInfo&>(header);
    encodeTail(out, track.hearingImpaired, 0, track.language, track.label);
  }
}

void encodeParamData(Encoder& out, const Policy& policy, int32_t type, const void* data,
                     unsigned int size) {
  if (data == nullptr) {
    out.none();
    return;
  }
  switch (type) {
    case vexa::E_PARAM_TYPE_LOOP_COUNT: {
      int32_t count = 0;
      memcpy(&count, data, sizeof(count));
      out.integer(count);
      return;
    }
    case vexa::E_PARAM_TYPE_ADD_SUBTITLE_URL: {
      const auto& track = *static_cast<const VexaSubtitleTrackInfo*>(data);
      out.group(4);
      encodeUrl(out, policy, track.url);
      out.bytes(track.kind);
      out.bytes(track.label);
      out.bytes(track.language);
      return;
    }
    case vexa::E_PARAM_TYPE_SELECT_SUBTITLE_URL:
    case vexa::E_PARAM_TYPE_SET_FONT:
    case vexa::E_PARAM_TYPE_USER_AGENT:
      encodeUrl(out, policy, {static_cast<const char*>(data), size});
      return;
    default:
      out.integer(1);
  }
}

void encodeReadParam(Encoder& out, int32_t type, const void* data) {
  double values[2] = {};
  const std::size_t count = type == vexa::E_PARAM_TYPE_TIMELINE_SHIFT ? 1 : 2;
  memcpy(values, data, count * sizeof(double));
  out.group(count);
  for (std::size_t i = 0; i < count; ++i) {
    out.real(values[i]);
  }
}

void encodeKeys(Encoder& out, int count, const VexaDrmKeyID_t* ids,
                const VexaDrmKeyStatus_e* statuses) {
  constexpr int kMostKeys = 256;
  const int keys = ids != nullptr && count > 0 ? (count < kMostKeys ? count : kMostKeys) : 0;
  out.group(2 * static_cast<std::size_t>(keys));
  for (int i = 0; i < keys; ++i) {
    out.bytes({reinterpret_cast<const char*>(ids[i].bytes), sizeof(ids[i].bytes)});
    if (statuses != nullptr) {
      out.integer(statuses[i]);
    } else {
      out.none();
    }
  }
}

}  // namespace trace
