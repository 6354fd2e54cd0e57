#include "apps/browser/page/mse/webm_elements.h"

#include <cmath>
#include <cstring>

namespace browser::mse {
namespace {

constexpr double kNanosecond = 1e-9;
constexpr uint64_t kVideoTrack = 1;
constexpr uint64_t kAudioTrack = 2;

// Beyond these, a number is no size or rate that anything could be made of.
constexpr uint64_t kMaxPixels = 1 << 16;
constexpr double kMaxRate = 1e6;

struct CodecRow {
  const char* id;
  int codec;  // the library's
};
constexpr CodecRow kCodecs[] = {{"V_VP9", 8}, {"A_OPUS", 6}};

int codecOf(const std::string& id) {
  for (const CodecRow& row : kCodecs) {
    if (id == row.id) {
      return row.codec;
    }
  }
  return 0;
}

int bounded(uint64_t value, uint64_t most) { return value <= most ? static_cast<int>(value) : 0; }

void parseVideo(ByteReader body, StreamDescription* description) {
  for (WebmElement element; nextElement(&body, &element);) {
    if (element.id == WebmId::kPixelWidth) {
      description->width = bounded(unsignedValue(element.body), kMaxPixels);
    }
    if (element.id == WebmId::kPixelHeight) {
      description->height = bounded(unsignedValue(element.body), kMaxPixels);
    }
  }
}

void parseAudio(ByteReader body, StreamDescription* description) {
  description->rate = 8000;
  description->channels = 1;
  for (WebmElement element; nextElement(&body, &element);) {
    if (element.id == WebmId::kSamplingFrequency) {
      const double rate = floatValue(element.body);
      description->rate = rate > 0 && rate <= kMaxRate ? static_cast<int>(rate) : 0;
    }
    if (element.id == WebmId::kChannels) {
      description->channels = bounded(unsignedValue(element.body), 255);
    }
  }
}

bool parseTrackEntry(ByteReader body, WebmTrack* track, uint64_t* type) {
  auto description = std::make_shared<StreamDescription>();
  track->info.description = description;
  track->info.language = "eng";  // what the format takes a missing one for
  bool is_encoded = false;
  for (WebmElement element; nextElement(&body, &element);) {
    switch (element.id) {
      case WebmId::kTrackNumber:
        track->number = unsignedValue(element.body);
        track->info.id = static_cast<uint32_t>(track->number);
        break;
      case WebmId::kTrackType:
        *type = unsignedValue(element.body);
        break;
      case WebmId::kCodecId:
        description->name = textValue(element.body);
        break;
      case WebmId::kLanguage:
        track->info.language = textValue(element.body);
        break;
      case WebmId::kDefaultDuration:
        track->default_duration = static_cast<double>(unsignedValue(element.body)) * kNanosecond;
        break;
      case WebmId::kContentEncodings:
        is_encoded = true;
        break;
      case WebmId::kVideo:
        parseVideo(element.body, description.get());
        break;
      case WebmId::kAudio:
        parseAudio(element.body, description.get());
        break;
      default:
        break;
    }
  }
  description->kind = *type == kAudioTrack ? StreamKind::kAudio : StreamKind::kVideo;
  description->codec = is_encoded ? 0 : codecOf(description->name);
  return body.ok() && track->number != 0;
}

}  // namespace

uint64_t readVariable(ByteReader* reader) {
  const uint8_t first = reader->u8();
  size_t more = 0;
  while (more < 8 && (first & 0x80u >> more) == 0) {
    ++more;
  }
  if (more == 8) {
    reader->skip(reader->left() + 1);
    return 0;
  }
  const uint64_t rest = reader->number(more);
  const uint64_t value = uint64_t{first & (0x7Fu >> more)} << 8 * more | rest;
  const uint64_t ones = (uint64_t{1} << 7 * (more + 1)) - 1;
  return value == ones ? kUnknownSize : value;
}

WebmHeader readElement(ByteReader* reader) {
  WebmHeader header;
  const uint8_t first = reader->u8();
  size_t more = 0;
  while (more < 4 && (first & 0x80u >> more) == 0) {
    ++more;
  }
  if (more == 4) {  // ids have at most four bytes
    reader->skip(reader->left() + 1);
    return header;
  }
  header.id = static_cast<WebmId>(uint64_t{first} << 8 * more | reader->number(more));
  header.size = readVariable(reader);
  return header;
}

bool nextElement(ByteReader* reader, WebmElement* element) {
  if (reader->left() == 0) {
    return false;
  }
  const WebmHeader header = readElement(reader);
  element->id = header.id;
  if (!reader->ok() || header.size > reader->left()) {
    reader->skip(reader->left() + 1);
    return false;
  }
  element->body = reader->part(static_cast<size_t>(header.size));
  return true;
}

uint64_t unsignedValue(ByteReader body) { return body.left() <= 8 ? body.number(body.left()) : 0; }

double floatValue(ByteReader body) {
  if (body.left() == sizeof(float)) {
    const uint32_t bits = body.u32();
    float value = 0;
    memcpy(&value, &bits, sizeof value);
    return value;
  }
  if (body.left() == sizeof(double)) {
    const uint64_t bits = body.u64();
    double value = 0;
    memcpy(&value, &bits, sizeof value);
    return value;
  }
  return 0;
}

// A text may be padded with zeros.
std::string textValue(ByteReader body) {
  const auto* const text = reinterpret_cast<const char*>(body.data());
  return body.left() == 0 ? std::string() : std::string(text, strnlen(text, body.left()));
}

bool parseInfo(ByteReader body, WebmInfo* info) {
  double ticks = 0;
  for (WebmElement element; nextElement(&body, &element);) {
    if (element.id == WebmId::kTimecodeScale) {
      info->scale = static_cast<double>(unsignedValue(element.body)) * kNanosecond;
    }
    if (element.id == WebmId::kDuration) {
      ticks = floatValue(element.body);
    }
  }
  info->duration = std::isfinite(ticks) && ticks > 0 ? ticks * info->scale : 0;
  return body.ok() && info->scale > 0;
}

bool parseTracks(ByteReader body, std::vector<WebmTrack>* tracks) {
  for (WebmElement element; nextElement(&body, &element);) {
    if (element.id != WebmId::kTrackEntry) {
      continue;
    }
    WebmTrack track;
    uint64_t type = 0;
    if (!parseTrackEntry(element.body, &track, &type)) {
      return false;
    }
    if (type == kVideoTrack || type == kAudioTrack) {
      tracks->push_back(std::move(track));
    }
  }
  return body.ok();
}

}  // namespace browser::mse
