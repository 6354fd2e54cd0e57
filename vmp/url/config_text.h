// A text from the browser platform's configuration store, read into a buffer of a fixed capacity.
#ifndef VMP_URL_CONFIG_TEXT_H_
#define VMP_URL_CONFIG_TEXT_H_

#include <algorithm>
#include <string_view>

#include "vexa_config.h"

namespace vexa {

// The buffer has one byte more than the capacity that the store gets, so that a text which fills it
// is terminated.
template <int kCapacity>
class ConfigText {
 public:
  explicit ConfigText(const char* key)
      : found_(vexa_mas_config_get_string(key, buffer_, &length_) == 0) {}

  bool found() const { return found_; }
  const char* c_str() const { return buffer_; }

  // As many bytes as the store reports, but no more than the capacity.
  std::string_view view() const {
    return {buffer_, static_cast<std::size_t>(std::clamp(length_, 0, kCapacity))};
  }

 private:
  char buffer_[kCapacity + 1] = {};
  int length_ = kCapacity;
  bool found_;
};

}  // namespace vexa

#endif  // VMP_URL_CONFIG_TEXT_H_
