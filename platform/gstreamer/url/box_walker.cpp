#include "platform/gstreamer/url/box_walker.h"

#include <algorithm>

namespace vexa_gst {

namespace {

constexpr std::size_t kHeader = 8;
constexpr std::size_t kLongHeader = 16;
// More than any first box has: it is media of another kind.
constexpr std::uint64_t kMaxFirstBox = std::uint64_t{128} * 1024 * 1024;
// 65535 entries fit.
constexpr std::uint64_t kMaxIndex = std::uint64_t{1024} * 1024;
constexpr std::size_t kEntry = 12;
constexpr std::uint64_t kNanoseconds = 1'000'000'000;

// Big endian.
std::uint64_t numberAt(const std::string& bytes, std::size_t place, std::size_t size) {
  std::uint64_t number = 0;
  for (std::size_t i = 0; i < size; ++i) {
    number = number << 8 | static_cast<unsigned char>(bytes[place + i]);
  }
  return number;
}

}  // namespace

bool BoxWalker::walk(const char* data, std::size_t size) {
  while (size > 0 && !is_over_) {
    std::size_t count = 1;
    if (left_ > 0) {
      count = static_cast<std::size_t>(std::min<std::uint64_t>(left_, size));
      left_ -= count;
      if (is_in_index_) {
        index_.append(data, count);
        if (left_ == 0 && !isUsableIndex()) {
          return false;
        }
      }
    } else {
      header_.push_back(*data);
      if (!enterBox()) {
        return false;
      }
    }
    data += count;
    size -= count;
  }
  return true;
}

// Nothing happens until the header is complete.
bool BoxWalker::enterBox() {
  if (header_.size() < kHeader) {
    return true;
  }
  std::uint64_t size = numberAt(header_, 0, 4);
  const std::string type = header_.substr(4, 4);
  if (size == 1) {
    if (header_.size() < kLongHeader) {
      return true;
    }
    size = numberAt(header_, kHeader, 8);
  }
  const std::size_t header_size = header_.size();
  header_.clear();
  if (is_first_ && size > kMaxFirstBox) {
    is_over_ = true;
    return true;
  }
  is_first_ = false;
  const bool is_data = type == "mdat";
  if (size == 0) {
    is_over_ = is_data;
    awaits_data_ = false;
    return is_data;
  }
  if (size < header_size || (type == "moof" && (awaits_data_ || !may_have_media_))) {
    return false;
  }
  if (type == "moof" || is_data) {
    awaits_data_ = !is_data;
  }
  left_ = size - header_size;
  is_in_index_ = type == "sidx";
  index_.clear();
  return !is_in_index_ || (left_ > 0 && left_ <= kMaxIndex);
}

// Version and flags, reference, scale, two times of 4 or 8 bytes, two bytes, count, entries.
bool BoxWalker::isUsableIndex() const {
  const bool is_long = index_[0] != 0;
  const std::size_t entries = is_long ? 32 : 24;
  if (index_.size() < entries) {
    return false;
  }
  const std::uint64_t scale = numberAt(index_, 8, 4);
  const std::uint64_t count = numberAt(index_, entries - 2, 2);
  if (scale == 0 || count == 0 || index_.size() < entries + count * kEntry) {
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t length = numberAt(index_, entries + i * kEntry + 4, 4);
    if (length * kNanoseconds < scale) {
      return false;
    }
  }
  return true;
}

}  // namespace vexa_gst
