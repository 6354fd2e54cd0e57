#include "apps/browser/page/mse/frame_converter.h"

#include <iterator>

namespace browser::mse {
namespace {

constexpr uint8_t kStartCode[] = {0, 0, 0, 1};

// They are repeated before every key frame. Unit: bytes.
constexpr size_t kMaxParameterSets = 16 << 10;

constexpr size_t kAdtsHeaderSize = 7;
constexpr size_t kMaxAdtsFrame = (1 << 13) - 1;

// By the index of an AudioSpecificConfig.
constexpr int kAacRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                             22050, 16000, 12000, 11025, 8000,  7350};

constexpr unsigned kAacLowComplexity = 1;

bool isAdts(const uint8_t* data, size_t size) {
  return size >= kAdtsHeaderSize && data[0] == 0xFF && (data[1] & 0xF6) == 0xF0;
}

void appendUnit(const uint8_t* data, size_t size, std::vector<uint8_t>* to) {
  to->insert(to->end(), std::begin(kStartCode), std::end(kStartCode));
  to->insert(to->end(), data, data + size);
}

}  // namespace

bool FrameConverter::addParameterSets(ByteReader* record, unsigned count) {
  for (; count > 0 && record->ok() && parameter_sets_.size() <= kMaxParameterSets; --count) {
    const ByteReader unit = record->part(record->u16());
    if (unit.left() > 0) {
      appendUnit(unit.data(), unit.left(), &parameter_sets_);
    }
  }
  return record->ok() && parameter_sets_.size() <= kMaxParameterSets;
}

bool FrameConverter::setAvcConfiguration(ByteReader record) {
  form_ = Form::kAvc;
  record.skip(4);  // version, profile, compatibility, level
  length_size_ = (record.u8() & 3u) + 1;
  return addParameterSets(&record, record.u8() & 31u) && addParameterSets(&record, record.u8());
}

bool FrameConverter::setHevcConfiguration(ByteReader record) {
  form_ = Form::kHevc;
  record.skip(21);
  length_size_ = (record.u8() & 3u) + 1;
  for (unsigned arrays = record.u8(); arrays > 0 && record.ok(); --arrays) {
    record.skip(1);  // the type of the units, which they repeat
    if (!addParameterSets(&record, record.u16())) {
      return false;
    }
  }
  return record.ok();
}

bool FrameConverter::setAacConfiguration(ByteReader record) {
  form_ = Form::kAac;
  const unsigned config = record.u16();
  const unsigned type = config >> 11;
  aac_rate_index_ = config >> 7 & 15;
  aac_channels_ = config >> 3 & 15;
  // A header has room for types 1 to 4; the extended ones have low complexity at their core. Rate
  // index 15 and 0 channels are spelled out elsewhere, where a header cannot follow.
  aac_profile_ = type >= 1 && type <= 4 ? type - 1 : kAacLowComplexity;
  return record.ok() && aac_rate_index_ < std::size(kAacRates) && aac_channels_ >= 1 &&
         aac_channels_ <= 7;
}

int FrameConverter::aacRate() const { return form_ == Form::kAac ? kAacRates[aac_rate_index_] : 0; }

// Configuration 7 is a layout of eight channels.
int FrameConverter::aacChannels() const {
  return static_cast<int>(aac_channels_ == 7 ? 8 : aac_channels_);
}

bool FrameConverter::convert(const uint8_t* data, size_t size, bool is_key,
                             std::vector<uint8_t>* converted) const {
  converted->clear();
  if (form_ == Form::kAvc || form_ == Form::kHevc) {
    return convertUnits(data, size, is_key, converted);
  }
  if (form_ == Form::kAac && !isAdts(data, size) && !addAdtsHeader(size, converted)) {
    return false;
  }
  converted->insert(converted->end(), data, data + size);
  return size > 0;
}

bool FrameConverter::isDelimiter(uint8_t first_byte) const {
  return form_ == Form::kAvc ? (first_byte & 31) == 9 : (first_byte >> 1 & 63) == 35;
}

bool FrameConverter::isParameterSet(uint8_t first_byte) const {
  return form_ == Form::kAvc ? (first_byte & 31) == 7 : (first_byte >> 1 & 63) == 32;
}

// An access unit delimiter stays first. A key frame that brings its own sets needs no others.
bool FrameConverter::convertUnits(const uint8_t* data, size_t size, bool is_key,
                                  std::vector<uint8_t>* converted) const {
  converted->reserve(size + (is_key ? parameter_sets_.size() : 0) + 2 * sizeof kStartCode);
  bool needs_sets = is_key;
  ByteReader reader(data, size);
  while (reader.left() > 0) {
    const ByteReader unit = reader.part(static_cast<size_t>(reader.number(length_size_)));
    if (!reader.ok()) {
      return false;
    }
    if (unit.left() == 0) {
      continue;
    }
    if (needs_sets && !isDelimiter(*unit.data())) {
      needs_sets = false;
      if (!isParameterSet(*unit.data())) {
        converted->insert(converted->end(), parameter_sets_.begin(), parameter_sets_.end());
      }
    }
    appendUnit(unit.data(), unit.left(), converted);
  }
  return !converted->empty();
}

bool FrameConverter::addAdtsHeader(size_t frame_size, std::vector<uint8_t>* converted) const {
  const size_t size = frame_size + kAdtsHeaderSize;
  if (size > kMaxAdtsFrame) {
    return false;
  }
  const auto low = [](size_t value) { return static_cast<uint8_t>(value & 0xFF); };
  converted->reserve(size);
  converted->insert(converted->end(),
                    {0xFF, 0xF1, low(aac_profile_ << 6 | aac_rate_index_ << 2 | aac_channels_ >> 2),
                     low((aac_channels_ & 3) << 6 | size >> 11), low(size >> 3),
                     low((size & 7) << 5 | 0x1F), 0xFC});
  return true;
}

}  // namespace browser::mse
