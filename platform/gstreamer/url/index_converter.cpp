#include "platform/gstreamer/url/index_converter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gstreamer/url/body_converter.h"

namespace vexa_gst {

namespace {

constexpr std::size_t kBoxHeader = 8;
constexpr std::string_view kIndex = "sidx";
constexpr std::array<std::string_view, 7> kBeforeIndex = {"ftyp", "styp", "moov", "free",
                                                          "skip", "emsg", kIndex};
// More than a file of ten hours has before its media.
constexpr std::size_t kMaxHeld = std::size_t{1024} * 1024;

// ISO/IEC 14496-12, segment index: sizes of its parts, in bytes.
constexpr std::size_t kFixedPart = 20;  // box header, version, flags, reference id, time scale
constexpr std::size_t kEntry = 12;
constexpr std::uint32_t kIsIndex = 0x80000000;     // an entry that refers to another index
constexpr std::uint32_t kIsKeyFrame = 0x90000000;  // an entry that begins with one

std::uint64_t number(std::string_view bytes) {
  std::uint64_t value = 0;
  for (const char byte : bytes) {
    value = value << 8 | static_cast<unsigned char>(byte);
  }
  return value;
}

void append(std::string* bytes, std::uint64_t value, std::size_t size) {
  for (std::size_t i = size; i > 0; --i) {
    *bytes += static_cast<char>(value >> (8 * (i - 1)) & 0xff);
  }
}

// Media lie relative to the end of the index, which moves: the offset of the first entry makes up
// for it, modulo 2^64 as the demuxer adds it.
std::string withEndEntry(std::string_view box) {
  if (box.size() < kFixedPart) {
    return std::string(box);
  }
  const std::size_t time_size = box[kBoxHeader] == 0 ? 4 : 8;
  const std::size_t entries = kFixedPart + 2 * time_size + 4;
  const std::uint64_t count = entries <= box.size() ? number(box.substr(entries - 2, 2)) : 0;
  if (count == 0 || count == UINT16_MAX || entries + count * kEntry != box.size()) {
    return std::string(box);
  }
  for (std::size_t at = entries; at < box.size(); at += kEntry) {
    const std::uint64_t size = number(box.substr(at, 4));
    if (size == 0 || (size & kIsIndex) != 0) {
      return std::string(box);
    }
  }
  const std::size_t size = kFixedPart + 16 + 4 + (count + 1) * kEntry;
  std::string longer;
  append(&longer, size, 4);
  longer += kIndex;
  append(&longer, 1, 1);  // version: times of 8 bytes
  longer += box.substr(kBoxHeader + 1, kFixedPart - kBoxHeader - 1);
  append(&longer, number(box.substr(kFixedPart, time_size)), 8);
  append(&longer, number(box.substr(kFixedPart + time_size, time_size)) - (size - box.size()), 8);
  append(&longer, count + 1, 4);
  longer += box.substr(entries);
  append(&longer, 0, 4);
  append(&longer, 0, 4);
  append(&longer, kIsKeyFrame, 4);
  return longer;
}

class IndexConverter final : public BodyConverter {
 public:
  Step convert(std::string_view input, bool is_at_end, char* output, std::size_t size) override {
    Step step;
    if (is_held_) {
      held_ += input;
      step.read = input.size();
      is_held_ = isUndecided(is_at_end);
      if (is_held_) {
        return awaitMore(step.read);
      }
    }
    if (given_ < held_.size()) {
      step.written = held_.copy(output, size, given_);
      given_ += step.written;
    } else if (step.read == 0) {
      step.read = step.written = std::min(input.size(), size);
      if (step.written > 0) {
        std::memcpy(output, input.data(), step.written);
      }
    }
    step.is_finished = is_at_end && step.read == input.size() && given_ == held_.size();
    return step.is_finished || step.read + step.written > 0 ? step : awaitMore(0);
  }

 private:
  // True while everything that has come are boxes that lie before an index, or one.
  bool isUndecided(bool is_at_end) {
    std::size_t last = 0;
    for (std::size_t at = 0; at < held_.size();) {
      const std::string_view rest = std::string_view(held_).substr(at);
      if (rest.size() < kBoxHeader) {
        return !is_at_end;
      }
      const std::uint64_t size = number(rest.substr(0, 4));
      const std::string_view type = rest.substr(4, 4);
      const bool may_follow =
          size >= kBoxHeader && size <= kMaxHeld &&
          std::find(kBeforeIndex.begin(), kBeforeIndex.end(), type) != kBeforeIndex.end();
      if (!may_follow || held_.size() > kMaxHeld) {
        return false;
      }
      if (size > rest.size()) {
        return !is_at_end;
      }
      last = at;
      at += size;
    }
    if (is_at_end && !held_.empty() && held_.substr(last + 4, kIndex.size()) == kIndex) {
      held_ = held_.substr(0, last) + withEndEntry(std::string_view(held_).substr(last));
    }
    return !is_at_end;
  }

  std::string held_;       // the beginning of the body
  std::size_t given_ = 0;  // bytes of it that have been read
  bool is_held_ = true;
};

}  // namespace

GConverter* makeIndexConverter() { return makeConverter(std::make_unique<IndexConverter>()); }

}  // namespace vexa_gst
