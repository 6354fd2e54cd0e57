#include "apps/trace/replay/arguments.h"

#include <algorithm>

namespace trace {
namespace {

template <std::size_t kSize>
void copyText(const Value& value, char (&field)[kSize]) {
  memcpy(field, value.bytes.data(), std::min(value.bytes.size(), kSize));
}

const char* textOrNull(const Source& source, const Value& value) {
  return value.type == Value::Type::kNone ? nullptr : source.objects.keep(value.bytes);
}

int32_t int32Of(const Value& value) { return static_cast<int32_t>(value.integer); }

}  // namespace

void fill(const Source& source, const Value& value, VexaMediaPlayerMetaData_t* record) {
  const Values fields = source.trace.inside(value);
  if (fields.size() == 5) {
    *record = {int32Of(*fields[0]), fields[1]->real, int32Of(*fields[2]), int32Of(*fields[3]),
               fields[4]->real};
  }
}

void fill(const Source& source, const Value& value, VexaMediaPlayerTextCueTrack_t* record) {
  const Values fields = source.trace.inside(value);
  if (fields.size() == 7) {
    const auto text = [&](std::size_t i) { return textOrNull(source, *fields[i]); };
    *record = {
        int32Of(*fields[0]), int32Of(*fields[1]), text(2), text(3), text(4), text(5), text(6)};
  }
}

void fill(const Source& source, const Value& value, VexaMediaPlayerTextCue_t* record) {
  const Values fields = source.trace.inside(value);
  if (fields.size() == 5) {
    *record = {int32Of(*fields[0]),
               textOrNull(source, *fields[1]),
               int32Of(*fields[2]),
               int32Of(*fields[3]),
               textOrNull(source, *fields[4]),
               static_cast<uint32_t>(fields[4]->bytes.size())};
  }
}

void fill(const Source& source, const Value& value, VexaMediaPlayerTrackInfo_t* record) {
  const Values fields = source.trace.inside(value);
  if (fields.size() != 14) {
    return;
  }
  copyText(*fields[0], record->text);
  record->pixel_aspect_ratio = fields[1]->real;
  copyText(*fields[2], record->language);
  record->audio_description = static_cast<uint8_t>(fields[3]->integer);
  record->audio_channels = int32Of(*fields[4]);
  record->hearing_impaired = static_cast<uint8_t>(fields[5]->integer);
  record->kind = int32Of(*fields[6]);
  copyText(*fields[7], record->label);
  record->extra1 = static_cast<uint32_t>(fields[8]->integer);
  record->extra2 = static_cast<uint32_t>(fields[9]->integer);
  record->has_extra3 = fields[10]->type != Value::Type::kNone ? 1 : 0;
  record->extra3 = static_cast<uint32_t>(fields[10]->integer);
  record->selected = static_cast<uint8_t>(fields[11]->integer);
  record->width = int32Of(*fields[12]);
  record->height = int32Of(*fields[13]);
}

void fillRect(const Source& source, const Value& value, VexaRect* rect) {
  const Values sides = source.trace.inside(value);
  if (sides.size() == 4) {
    *rect = {int32Of(*sides[0]), int32Of(*sides[1]), int32Of(*sides[2]), int32Of(*sides[3])};
  }
}

}  // namespace trace
