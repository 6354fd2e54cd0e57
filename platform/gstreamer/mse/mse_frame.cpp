#include "platform/gstreamer/mse/mse_frame.h"

#include <gst/pbutils/pbutils.h>

#include <cstring>
#include <utility>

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
bool isEnhancedAc3(Bytes data, size_t size) {
  return size >= 6 && data[0] == 0x0B && data[5] >> 3 > 10;
}

// MPEG-4 AudioSpecificConfig of the low complexity profile; null for a rate that has no index.
GstRef<GstBuffer> aacConfig(int rate, int channels) {
  constexpr unsigned kLowComplexity = 2;
  const gint index = gst_codec_utils_aac_get_index_from_sample_rate(static_cast<guint>(rate));
  if (index < 0) {
    return nullptr;
  }
  const unsigned config = kLowComplexity << 11 | static_cast<unsigned>(index) << 7 |
                          static_cast<unsigned>(channels) << 3;
  const unsigned char bytes[] = {static_cast<unsigned char>(config >> 8),
                                 static_cast<unsigned char>(config & 0xFF)};
  return GstRef<GstBuffer>(gst_buffer_new_memdup(bytes, sizeof bytes));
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

// Lengths that add up exactly. Looked for before the start code: a length of 256 to 511 looks like
// one.
void ParsedFrame::findUnits() {
  for (size_t offset = 0; offset < size_;) {
    units_.push_back(offset);
    offset = unitEnd(data_, size_, offset);
    if (offset == 0) {
      units_.clear();
      return;
    }
  }
}

void ParsedFrame::parse(MseCodec codec, const unsigned char* data, size_t size) {
  data_ = data;
  size_ = size;
  units_.clear();
  switch (codec) {
    case MseCodec::kH264:
    case MseCodec::kHevc:
      findUnits();
      is_plausible_ = !units_.empty() || beginsWithStartCode(data, size);
      break;
    case MseCodec::kMpegVideo:
      is_plausible_ = beginsWithStartCode(data, size);
      break;
    case MseCodec::kVp9:
      is_plausible_ = size > 0 && (data[0] & 0xC0) == 0x80;  // the frame marker
      break;
    case MseCodec::kMpegAudio:
      is_plausible_ = isMpegAudio(data, size);
      break;
    case MseCodec::kAc3:
      is_plausible_ = isAc3(data, size);
      break;
    case MseCodec::kAac:
    case MseCodec::kOpus:
    case MseCodec::kUnknown:
      is_plausible_ = true;
      break;
  }
}

bool ParsedFrame::describe(const MseDescription& description, GstRef<GstCaps>* caps) const {
  caps->reset();
  if (description.codec == nullptr) {
    return true;
  }
  const MseCodec codec = description.codec->codec;
  const bool is_enhanced = codec == MseCodec::kAc3 && isEnhancedAc3(data_, size_);
  GstRef<GstCaps> made(
      gst_caps_from_string(is_enhanced ? "audio/x-eac3" : description.codec->caps));
  if (codec == MseCodec::kAac && !describeAac(description, data_, size_, made.get())) {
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

GstRef<GstBuffer> ParsedFrame::copy() const {
  GstRef<GstBuffer> buffer(gst_buffer_new_allocate(nullptr, size_, nullptr));
  GstMapInfo map;
  if (buffer == nullptr || gst_buffer_map(buffer.get(), &map, GST_MAP_WRITE) == FALSE) {
    return nullptr;
  }
  std::memcpy(map.data, data_, size_);
  for (const size_t unit : units_) {
    std::memcpy(map.data + unit, kStartCode, sizeof kStartCode);
  }
  gst_buffer_unmap(buffer.get(), &map);
  return buffer;
}

}  // namespace vexa_gst
