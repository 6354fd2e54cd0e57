#include "apps/trace/replay/objects.h"

#include <algorithm>
#include <charconv>

#include "trace/secrets.h"

namespace trace {
namespace {

constexpr uint64_t kLow = 0xFFFFFFFF;

// A number after "0x" at `at`; moves `at` past it.
bool readHex(std::string_view text, std::size_t* at, uint64_t* number) {
  if (text.substr(*at, 2) != "0x") {
    return false;
  }
  const char* const begin = text.data() + *at + 2;
  const auto [end, error] = std::from_chars(begin, text.data() + text.size(), *number, 16);
  if (error != std::errc() || end == begin) {
    return false;
  }
  *at = static_cast<std::size_t>(end - text.data());
  return true;
}

}  // namespace

void* Objects::actual(Class of, uint64_t recorded) {
  if (recorded == 0) {
    return nullptr;
  }
  const auto found = actual_.find({of, recorded});
  if (found != actual_.end()) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(found->second));
  }
  auto* const own = reinterpret_cast<void*>(static_cast<uintptr_t>(recorded));
  bind(of, recorded, own);
  return own;
}

void Objects::bind(Class of, uint64_t recorded, const void* actual) {
  const uint64_t number = reinterpret_cast<uintptr_t>(actual);
  actual_[{of, recorded}] = number;
  any_[recorded] = number;
}

bool Objects::same(Class of, uint64_t recorded, uint64_t actual) {
  const auto found = actual_.find({of, recorded});
  if (found != actual_.end()) {
    return found->second == actual;
  }
  bind(of, recorded, reinterpret_cast<const void*>(static_cast<uintptr_t>(actual)));
  return true;
}

bool Objects::sameId(int64_t recorded, int64_t actual) const {
  for (const auto& [key, number] : actual_) {
    if (key.first == Class::kPlayer && static_cast<int32_t>(key.second & kLow) == recorded &&
        static_cast<int32_t>(number & kLow) == actual) {
      return true;
    }
  }
  return recorded == actual;
}

bool Objects::sameText(std::string_view recorded, std::string_view actual) {
  if (recorded == actual) {
    return true;
  }
  std::size_t a = 0;
  std::size_t b = 0;
  while (a < recorded.size() && b < actual.size()) {
    uint64_t from = 0;
    uint64_t to = 0;
    if (readHex(recorded, &a, &from)) {
      if (!readHex(actual, &b, &to)) {
        return false;
      }
      const auto [known, is_new] = any_.try_emplace(from, to);
      if (from != to && (known->second & kLow) != (to & kLow)) {
        return false;
      }
    } else if (recorded[a++] != actual[b++]) {
      return false;
    }
  }
  return a == recorded.size() && b == actual.size();
}

const char* Objects::keep(std::string_view bytes) { return kept_.emplace(bytes).first->c_str(); }

const char* Objects::frame(const Value& value) {
  const auto size = static_cast<std::size_t>(value.size);
  if (value.type == Value::Type::kBytes) {
    frame_ = std::string(value.bytes);
    frame_.resize(size);
    return frame_.c_str();
  }
  frame_.assign(size, '\0');
  for (std::size_t i = 0; i < std::min<std::size_t>(4, frame_.size()); ++i) {
    frame_[i] = static_cast<char>(value.checksum >> 8 * i);
  }
  checksums_[{value.size, checksum(frame_)}] = value.checksum;
  return frame_.c_str();
}

bool Objects::sameFrame(const Value& recorded, const Value& actual) const {
  if (recorded.size != actual.size) {
    return false;
  }
  const auto made = checksums_.find({actual.size, actual.checksum});
  return recorded.checksum == actual.checksum ||
         (made != checksums_.end() && made->second == recorded.checksum);
}

}  // namespace trace
