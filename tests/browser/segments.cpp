#include "tests/browser/segments.h"

#include <cstring>

namespace segments {
namespace {

Bytes number(uint64_t value, int size) {
  Bytes bytes;
  for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) {
    bytes += static_cast<char>(value >> shift & 0xFF);
  }
  return bytes;
}

Bytes zeros(size_t size) { return Bytes(size, '\0'); }

Bytes trackBox(const Mp4Track& track) {
  const Bytes entry = !track.entry.empty() ? track.entry : track.is_audio ? aacEntry() : avcEntry();
  const Bytes stsd = box("stsd", u32(0) + u32(1) + entry);
  const Bytes mdia =
      box("mdhd", u32(0) + u32(0) + u32(0) + u32(track.timescale) + u32(0) + u16(0x15C7)  // "eng"
                      + u16(0)) +
      box("hdlr", u32(0) + u32(0) + (track.is_audio ? "soun" : "vide") + zeros(13)) +
      box("minf", box("stbl", stsd));
  return box("trak", box("tkhd", u32(0) + u32(0) + u32(0) + u32(track.id) + zeros(68)) +
                         track.edits + box("mdia", mdia));
}

}  // namespace

Bytes u8(uint64_t value) { return number(value, 1); }
Bytes u16(uint64_t value) { return number(value, 2); }
Bytes u32(uint64_t value) { return number(value, 4); }
Bytes u64(uint64_t value) { return number(value, 8); }

Bytes box(const char* type, const Bytes& body) { return u32(body.size() + 8) + type + body; }

Bytes avcEntry(const char* type) {
  const Bytes sets = u8(0xE1) + u16(2) + "\x67S" + u8(1) + u16(2) + "\x68P";
  const Bytes configuration = box("avcC", Bytes("\x01\x4D\x40\x0D\xFF") + sets);
  return box(type, zeros(24) + u16(320) + u16(240) + zeros(50) + configuration);
}

// Low complexity, 44.1 kHz, two channels.
Bytes aacEntry(const char* type) {
  const Bytes specific = u8(5) + u8(2) + "\x12\x10";
  const Bytes decoder = u8(4) + u8(13 + specific.size()) + u8(0x40) + zeros(12) + specific;
  const Bytes stream = u8(3) + u8(3 + decoder.size()) + zeros(3) + decoder;
  return box(type,
             zeros(16) + u16(2) + zeros(6) + u32(44100u << 16) + box("esds", u32(0) + stream));
}

Bytes mp4Init(const std::vector<Mp4Track>& tracks, uint32_t duration) {
  Bytes traks;
  Bytes extends = box("mehd", u32(0) + u32(duration));
  for (const Mp4Track& track : tracks) {
    traks += trackBox(track);
    extends += box("trex", u32(0) + u32(track.id) + u32(1) + u32(0) + u32(0) + u32(0));
  }
  const Bytes header = u32(0) + u32(0) + u32(0) + u32(1000) + u32(0) + zeros(80);
  return box("ftyp", "iso50000") + box("moov", box("mvhd", header) + traks + box("mvex", extends));
}

Bytes mp4Fragment(uint32_t track, uint64_t start, const std::vector<Frame>& frames) {
  constexpr uint32_t kRunFlags = 0x000F01;  // offset; duration, size, flags and composition of each
  Bytes samples;
  Bytes data;
  for (const Frame& frame : frames) {
    const Bytes bytes = frame.bytes.empty() ? u32(4) +
                                                  "\x41"
                                                  "abc"
                                            : frame.bytes;
    samples += u32(frame.duration) + u32(bytes.size()) + u32(frame.is_key ? 0 : 0x10000) +
               u32(static_cast<uint32_t>(frame.composition));
    data += bytes;
  }
  const auto fragment = [&](uint32_t offset) {
    const Bytes run = u32(0x01000000 | kRunFlags) + u32(frames.size()) + u32(offset) + samples;
    return box("moof",
               box("mfhd", u32(0) + u32(1)) +
                   box("traf", box("tfhd", u32(0x020000) + u32(track)) +
                                   box("tfdt", u32(0x01000000) + u64(start)) + box("trun", run)));
  };
  const auto offset = static_cast<uint32_t>(fragment(0).size() + 8);
  return fragment(offset) + box("mdat", data);
}

std::vector<Frame> run(int count, int group) {
  std::vector<Frame> frames(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    frames[static_cast<size_t>(i)].is_key = i % group == 0;
  }
  return frames;
}

// The size always takes eight bytes.
Bytes element(uint32_t id, const Bytes& body) {
  int size = 1;
  while (size < 4 && id >> 8 * size != 0) {
    ++size;
  }
  return number(id, size) + u64(uint64_t{1} << 56 | body.size()) + body;
}

Bytes webmTrack(int number, bool is_audio, const char* codec) {
  const Bytes kind =
      is_audio ? element(0xE1, element(0xB5, u32(0x473B8000)) + element(0x9F, u8(2)))  // 48 kHz
               : element(0xE0, element(0xB0, u16(320)) + element(0xBA, u16(240)));
  return element(0xAE, element(0xD7, u8(static_cast<uint64_t>(number))) +
                           element(0x83, u8(is_audio ? 2 : 1)) + element(0x86, codec) + kind);
}

Bytes webmInit(const Bytes& tracks, double duration) {
  uint64_t bits = 0;
  memcpy(&bits, &duration, sizeof bits);
  const Bytes info = element(0x2AD7B1, u32(1000000)) + element(0x4489, u64(bits));
  return element(0x1A45DFA3, element(0x4282, "webm")) + u32(0x18538067) + u64(UINT64_MAX >> 7) +
         element(0x1549A966, info) + element(0x1654AE6B, tracks);
}

Bytes simpleBlock(int track, int16_t time, bool is_key, const Bytes& bytes) {
  return element(0xA3, u8(0x80u | static_cast<unsigned>(track)) + u16(static_cast<uint16_t>(time)) +
                           u8(is_key ? 0x80 : 0) + bytes);
}

Bytes cluster(uint64_t time, const Bytes& blocks) {
  return element(0x1F43B675, element(0xE7, u64(time)) + blocks);
}

}  // namespace segments
