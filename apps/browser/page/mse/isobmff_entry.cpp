// Sample entries: which codec a track has, and what makes its frames complete.
#include "apps/browser/page/mse/isobmff_movie.h"

namespace browser::mse {
namespace {

// The library's ids.
constexpr int kHevc = 1;
constexpr int kMpegAudio = 3;
constexpr int kAac = 4;
constexpr int kAc3 = 5;
constexpr int kOpus = 6;
constexpr int kVp9 = 8;
constexpr int kH264 = 9;

struct EntryRow {
  uint32_t type;
  StreamKind kind;
  int codec;
  uint32_t configuration;  // the box that must be there; 0: none
};
constexpr EntryRow kEntries[] = {
    {boxType("avc1"), StreamKind::kVideo, kH264, boxType("avcC")},
    {boxType("avc3"), StreamKind::kVideo, kH264, boxType("avcC")},
    {boxType("hvc1"), StreamKind::kVideo, kHevc, boxType("hvcC")},
    {boxType("hev1"), StreamKind::kVideo, kHevc, boxType("hvcC")},
    {boxType("vp09"), StreamKind::kVideo, kVp9, 0},
    {boxType("mp4a"), StreamKind::kAudio, kAac, boxType("esds")},
    {boxType("ac-3"), StreamKind::kAudio, kAc3, 0},
    {boxType("ec-3"), StreamKind::kAudio, kAc3, 0},
    {boxType("Opus"), StreamKind::kAudio, kOpus, 0},
    {boxType(".mp3"), StreamKind::kAudio, kMpegAudio, 0},
};

// Object types of an elementary stream, after ISO/IEC 14496-1.
int codecOfObjectType(uint8_t object_type) {
  switch (object_type) {
    case 0x40:
    case 0x66:
    case 0x67:
    case 0x68:
      return kAac;
    case 0x69:
    case 0x6B:
      return kMpegAudio;
    case 0xA5:
    case 0xA6:
      return kAc3;
    default:
      return 0;
  }
}

// Takes the descriptor with `tag` out of the ones that `reader` holds. Its length is 7 bits a byte,
// the highest bit says that another follows.
bool findDescriptor(ByteReader reader, uint8_t tag, ByteReader* body) {
  while (reader.left() > 0) {
    const uint8_t found = reader.u8();
    size_t size = 0;
    for (int i = 0; i < 4; ++i) {
      const uint8_t byte = reader.u8();
      size = size << 7 | (byte & 0x7Fu);
      if ((byte & 0x80) == 0) {
        break;
      }
    }
    *body = reader.part(size);
    if (!reader.ok()) {
      return false;
    }
    if (found == tag) {
      return true;
    }
  }
  return false;
}

// The elementary stream descriptor holds the decoder's, which holds what is specific to the codec.
bool parseElementaryStream(ByteReader body, StreamDescription* description,
                           FrameConverter* converter) {
  constexpr uint8_t kStream = 3;
  constexpr uint8_t kDecoder = 4;
  constexpr uint8_t kSpecific = 5;
  body.skip(4);
  ByteReader stream;
  if (!findDescriptor(body, kStream, &stream)) {
    return false;
  }
  stream.skip(2);
  const uint8_t flags = stream.u8();
  stream.skip((flags & 0x80) != 0 ? 2 : 0);
  if ((flags & 0x40) != 0) {
    stream.skip(stream.u8());
  }
  stream.skip((flags & 0x20) != 0 ? 2 : 0);
  ByteReader decoder;
  if (!findDescriptor(stream, kDecoder, &decoder)) {
    return false;
  }
  description->codec = codecOfObjectType(decoder.u8());
  if (description->codec != kAac) {
    return true;
  }
  decoder.skip(12);
  ByteReader specific;
  if (!findDescriptor(decoder, kSpecific, &specific)) {
    return false;
  }
  if (!converter->setAacConfiguration(specific)) {
    description->codec = 0;
    return true;
  }
  description->rate = converter->aacRate();
  description->channels = converter->aacChannels();
  return true;
}

bool parseConfiguration(const Box& box, StreamDescription* description, FrameConverter* converter) {
  if (box.type == boxType("avcC")) {
    return converter->setAvcConfiguration(box.body);
  }
  if (box.type == boxType("hvcC")) {
    return converter->setHevcConfiguration(box.body);
  }
  return parseElementaryStream(box.body, description, converter);
}

void parseVideoFields(ByteReader* body, StreamDescription* description) {
  body->skip(24);
  description->width = body->u16();
  description->height = body->u16();
  body->skip(50);
}

// QuickTime's versions of the entry have more fields before the boxes.
void parseAudioFields(ByteReader* body, StreamDescription* description) {
  body->skip(8);
  const unsigned version = body->u16();
  body->skip(6);
  description->channels = body->u16();
  body->skip(6);
  description->rate = static_cast<int>(body->u32() >> 16);
  body->skip(version == 1 ? 16 : version == 2 ? 36 : 0);
}

}  // namespace

bool parseSampleEntry(StreamKind kind, const Box& box, SampleEntry* entry) {
  auto description = std::make_shared<StreamDescription>();
  entry->description = description;
  description->kind = kind;
  for (const int shift : {24, 16, 8, 0}) {
    description->name += static_cast<char>(box.type >> shift & 0xFF);
  }
  for (const EntryRow& row : kEntries) {
    if (row.type != box.type || row.kind != kind) {
      continue;
    }
    ByteReader body = box.body;
    description->codec = row.codec;
    kind == StreamKind::kVideo ? parseVideoFields(&body, description.get())
                               : parseAudioFields(&body, description.get());
    bool is_configured = row.configuration == 0;
    for (Box inner; !is_configured && nextBox(&body, &inner);) {
      if (inner.type == row.configuration) {
        if (!parseConfiguration(inner, description.get(), &entry->converter)) {
          return false;
        }
        is_configured = true;
      }
    }
    return is_configured && body.ok();
  }
  return true;
}

}  // namespace browser::mse
