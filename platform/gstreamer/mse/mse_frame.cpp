#include "platform/gstreamer/mse/mse_frame.h"

#include <array>
#include <cstring>
#include <iterator>

namespace vexa_gst {

namespace {

using Bytes = const unsigned char*;

constexpr size_t kLengthSize = 4;
constexpr unsigned char kStartCode[kLengthSize] = {0, 0, 0, 1};

bool beginsWithStartCode(Bytes data, size_t size) {
  const size_t zeros = size > 2 && data[2] == 0 ? 3 : 2;
  return size > zeros && data[0] == 0 && data[1] == 0 && data[zeros] == 1;
}

// The unit that begins with its length at `offset` ends here; 0 when it exceeds the frame.
size_t unitEnd(Bytes data, size_t size, size_t offset) {
  if (size - offset <= kLengthSize) {
    return 0;
  }
  const Bytes at = data + offset;
  const size_t length = size_t{at[0]} << 24 | size_t{at[1]} << 16 | size_t{at[2]} << 8 | at[3];
  if (length == 0 || length > size - offset - kLengthSize) {
    return 0;
  }
  return offset + kLengthSize + length;
}

// Lengths that add up exactly. Asked before the start code: a length of 256 to 511 looks like one.
bool hasLengths(Bytes data, size_t size) {
  size_t offset = 0;
  while (offset < size) {
    offset = unitEnd(data, size, offset);
    if (offset == 0) {
      return false;
    }
  }
  return size > 0;
}

bool hasUnits(MseCodec codec) { return codec == MseCodec::kH264 || codec == MseCodec::kHevc; }

bool isMpegAudio(Bytes data, size_t size) {
  return size >= 4 && data[0] == 0xFF && (data[1] & 0xE0) == 0xE0 && (data[1] & 0x06) != 0;
}

// The layer bits are always 0 there, which no MPEG audio frame has.
bool isAdts(Bytes data, size_t size) {
  return size >= 7 && data[0] == 0xFF && (data[1] & 0xF6) == 0xF0;
}

bool isAc3(Bytes data, size_t size) {
  return size >= 6 &&
         ((data[0] == 0x0B && data[1] == 0x77) || (data[0] == 0x77 && data[1] == 0x0B));
}

// The bit stream identification of AC-3 ends at 10; E-AC-3 has 11 to 16.
bool isEnhancedAc3(Bytes data) { return data[0] == 0x0B && data[5] >> 3 > 10; }

// MPEG-4 AudioSpecificConfig of the low complexity profile; null for a rate that has no index.
GstRef<GstBuffer> aacConfig(int rate, int channels) {
  constexpr std::array<int, 13> kRates = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                          22050, 16000, 12000, 11025, 8000,  7350};
  constexpr unsigned kLowComplexity = 2;
  for (unsigned index = 0; index < kRates.size(); ++index) {
    if (kRates[index] != rate) {
      continue;
    }
    const unsigned config =
        kLowComplexity << 11 | index << 7 | static_cast<unsigned>(channels) << 3;
    const unsigned char bytes[] = {static_cast<unsigned char>(config >> 8),
                                   static_cast<unsigned char>(config & 0xFF)};
    return GstRef<GstBuffer>(gst_buffer_new_memdup(bytes, sizeof bytes));
  }
  return nullptr;
}

bool describeAac(const MseDescription& description, Bytes data, size_t size, GstCaps* caps) {
  if (isAdts(data, size)) {
    gst_caps_set_simple(caps, "stream-format", G_TYPE_STRING, "adts", nullptr);
    return true;
  }
  if (description.channels < 1 || description.channels > 7) {
    return false;
  }
  const GstRef<GstBuffer> config = aacConfig(description.rate, description.channels);
  if (config == nullptr) {
    return false;
  }
  gst_caps_set_simple(caps, "stream-format", G_TYPE_STRING, "raw", "rate", G_TYPE_INT,
                      description.rate, "channels", G_TYPE_INT, description.channels, "codec_data",
                      GST_TYPE_BUFFER, config.get(), nullptr);
  return true;
}

}  // namespace

bool isPlausibleFrame(MseCodec codec, const unsigned char* data, size_t size) {
  switch (codec) {
    case MseCodec::kH264:
    case MseCodec::kHevc:
      return hasLengths(data, size) || beginsWithStartCode(data, size);
    case MseCodec::kMpegVideo:
      return beginsWithStartCode(data, size);
    case MseCodec::kVp9:
      return (data[0] & 0xC0) == 0x80;  // the frame marker
    case MseCodec::kMpegAudio:
      return isMpegAudio(data, size);
    case MseCodec::kAc3:
      return isAc3(data, size);
    case MseCodec::kAac:
    case MseCodec::kOpus:
    case MseCodec::kUnknown:
      break;
  }
  return true;
}

bool describeFrames(const MseDescription& description, const unsigned char* data, size_t size,
                    GstRef<GstCaps>* caps) {
  caps->reset();
  if (description.codec == nullptr) {
    return true;
  }
  const MseCodec codec = description.codec->codec;
  const bool is_enhanced = codec == MseCodec::kAc3 && isEnhancedAc3(data);
  GstRef<GstCaps> made(
      gst_caps_from_string(is_enhanced ? "audio/x-eac3" : description.codec->caps));
  if (codec == MseCodec::kAac && !describeAac(description, data, size, made.get())) {
    return false;
  }
  if (codec == MseCodec::kOpus) {
    // More channels need a mapping table, which nothing here carries.
    if (description.channels < 1 || description.channels > 2) {
      return false;
    }
    gst_caps_set_simple(made.get(), "channels", G_TYPE_INT, description.channels, "rate",
                        G_TYPE_INT, 48000, nullptr);
  }
  *caps = std::move(made);
  return true;
}

GstRef<GstBuffer> copyFrame(MseCodec codec, const unsigned char* data, size_t size) {
  GstRef<GstBuffer> buffer(gst_buffer_new_allocate(nullptr, size, nullptr));
  GstMapInfo map;
  if (buffer == nullptr || gst_buffer_map(buffer.get(), &map, GST_MAP_WRITE) == FALSE) {
    return nullptr;
  }
  std::memcpy(map.data, data, size);
  if (hasUnits(codec) && hasLengths(data, size)) {
    for (size_t offset = 0; offset < size;) {
      const size_t end = unitEnd(data, size, offset);
      std::memcpy(map.data + offset, kStartCode, sizeof kStartCode);
      offset = end;
    }
  }
  gst_buffer_unmap(buffer.get(), &map);
  return buffer;
}

}  // namespace vexa_gst
