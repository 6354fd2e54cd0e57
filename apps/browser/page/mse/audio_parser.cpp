#include "apps/browser/page/mse/audio_parser.h"

#include <cstring>
#include <iterator>
#include <utility>

namespace browser::mse {
namespace {

// The library's ids.
constexpr int kMpegAudio = 3;
constexpr int kAac = 4;

// As much of a frame or tag as is needed to find its size.
constexpr size_t kHeaderSize = 10;

constexpr int kAacRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                             22050, 16000, 12000, 11025, 8000,  7350};

// Of MPEG-1; MPEG-2 has half, its extension 2.5 a quarter.
constexpr int kMpegRates[] = {44100, 48000, 32000};

// Unit: kilobits a second, by index. Rows: MPEG-1 layers 1, 2, 3; MPEG-2 layer 1; its layers 2, 3.
constexpr int kBitRates[][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};

}  // namespace

bool AudioParser::parse(const uint8_t* data, size_t size, SegmentReceiver* receiver) {
  pending_.insert(pending_.end(), data, data + size);
  size_t used = 0;
  bool is_sound = true;
  while (pending_.size() - used >= kHeaderSize) {
    const uint8_t* const at = pending_.data() + used;
    Header header = readTag(at);
    if (header.size == 0) {
      header = is_adts_ ? readAdts(at) : readMpeg(at);
    }
    if (header.size == 0 || header.size > kMaxPiece) {
      is_sound = false;
      break;
    }
    if (header.size > pending_.size() - used) {
      break;
    }
    if (header.is_frame && !emit(header, at, receiver)) {
      is_sound = false;
      break;
    }
    used += header.size;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
  return is_sound;
}

void AudioParser::reset(SegmentReceiver* /*receiver*/) { pending_.clear(); }

// ID3 tags: version 2 before the sound, with 7 bits of the size in a byte; version 1 after it.
AudioParser::Header AudioParser::readTag(const uint8_t* data) {
  Header header;
  if (memcmp(data, "ID3", 3) == 0) {
    header.size = kHeaderSize + (size_t{data[6] & 127u} << 21 | size_t{data[7] & 127u} << 14 |
                                 size_t{data[8] & 127u} << 7 | (data[9] & 127u));
  } else if (memcmp(data, "TAG", 3) == 0) {
    header.size = 128;
  }
  return header;
}

// ISO/IEC 11172-3 and 13818-3.
AudioParser::Header AudioParser::readMpeg(const uint8_t* data) {
  const unsigned version = data[1] >> 3 & 3;  // 0: 2.5, 2: MPEG-2, 3: MPEG-1
  const unsigned layer = 4 - (data[1] >> 1 & 3);
  const unsigned bit_rate = data[2] >> 4;
  const unsigned rate = data[2] >> 2 & 3;
  Header header;
  if (data[0] != 0xFF || (data[1] & 0xE0) != 0xE0 || version == 1 || layer == 4 || bit_rate == 0 ||
      bit_rate == 15 || rate == 3) {
    return header;
  }
  const bool is_first = version == 3;
  const unsigned row = is_first ? layer - 1 : layer == 1 ? 3 : 4;
  header.is_frame = true;
  header.rate = kMpegRates[rate] / (is_first ? 1 : version == 2 ? 2 : 4);
  header.channels = data[3] >> 6 == 3 ? 1 : 2;
  header.samples = layer == 1 ? 384 : layer == 2 || is_first ? 1152 : 576;
  const int slot = layer == 1 ? 4 : 1;  // Unit: bytes
  const int padding = data[2] >> 1 & 1;
  const int slots = header.samples / 8 * kBitRates[row][bit_rate] * 1000 / header.rate / slot;
  header.size = static_cast<size_t>(slots + padding) * static_cast<size_t>(slot);
  return header;
}

// ISO/IEC 13818-7.
AudioParser::Header AudioParser::readAdts(const uint8_t* data) {
  constexpr size_t kAdtsHeaderSize = 7;
  constexpr int kSamples = 1024;
  const unsigned rate = data[2] >> 2 & 15;
  const unsigned channels = (data[2] & 1u) << 2 | data[3] >> 6;
  const size_t size = (data[3] & 3u) << 11 | size_t{data[4]} << 3 | data[5] >> 5;
  Header header;
  if (data[0] != 0xFF || (data[1] & 0xF6) != 0xF0 || rate >= std::size(kAacRates) ||
      size < kAdtsHeaderSize) {
    return header;
  }
  header.is_frame = true;
  header.size = size;
  header.rate = kAacRates[rate];
  header.channels = channels == 7 ? 8 : static_cast<int>(channels);
  header.samples = kSamples * ((data[6] & 3) + 1);
  return header;
}

bool AudioParser::emit(const Header& header, const uint8_t* data, SegmentReceiver* receiver) {
  if (description_ == nullptr || description_->rate != header.rate ||
      description_->channels != header.channels) {
    auto description = std::make_shared<StreamDescription>();
    description->kind = StreamKind::kAudio;
    description->codec = is_adts_ ? kAac : kMpegAudio;
    description->name = is_adts_ ? "aac" : "mp3";
    description->rate = header.rate;
    description->channels = header.channels;
    description_ = std::move(description);
    if (!receiver->onInitSegment({{{1, "", description_}}, 0})) {
      return false;
    }
  }
  CodedFrame frame;
  frame.presentation_time = frame.decode_time = time_;
  frame.duration = static_cast<double>(header.samples) / header.rate;
  frame.is_key = true;
  frame.bytes.assign(data, data + header.size);
  frame.description = description_;
  time_ += frame.duration;
  receiver->onFrame(0, std::move(frame));
  return true;
}

}  // namespace browser::mse
