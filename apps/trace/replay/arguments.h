// Makes the arguments of a call out of its record, and what a call writes.
#ifndef APPS_TRACE_REPLAY_ARGUMENTS_H_
#define APPS_TRACE_REPLAY_ARGUMENTS_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "apps/trace/replay/objects.h"
#include "interface/media_types.h"
#include "trace/reader.h"
#include "vexa_drm_engine.h"
#include "vexa_media_engine.h"

namespace trace {

// The values of one record, by the place of the parameter.
using Values = std::vector<const Value*>;

// What the makers of arguments need beside the values.
struct Source {
  const Trace& trace;
  Objects& objects;
};

// Engine records that a callback is given. The texts belong to the trace's replay.
void fill(const Source& source, const Value& value, VexaMediaPlayerMetaData_t* record);
void fill(const Source& source, const Value& value, VexaMediaPlayerTextCueTrack_t* record);
void fill(const Source& source, const Value& value, VexaMediaPlayerTextCue_t* record);
void fill(const Source& source, const Value& value, VexaMediaPlayerTrackInfo_t* record);
void fillRect(const Source& source, const Value& value, VexaRect* rect);

// One argument of the type `T`, which lives as long as this.
template <std::size_t kPoint, std::size_t kIndex, typename T>
class Made {
  static constexpr Param kParam = kPoints[kPoint].params[kIndex];
  using Plain = std::remove_cv_t<std::remove_reference_t<T>>;
  using Pointee = std::remove_cv_t<std::remove_pointer_t<Plain>>;
  static constexpr bool kPointer = std::is_pointer_v<Plain>;

 public:
  Made(const Source& source, const Values& values) {
    const Value& value = *values[kIndex];
    is_null_ = value.type == Value::Type::kNone ||
               (kParam.isOut() && kParam.kind != kOutLength && value.integer == 0);
    if constexpr (kParam.kind == kInt || kParam.kind == kPlayerId) {
      plain_ = static_cast<Plain>(value.integer);
    } else if constexpr (kParam.kind == kReal) {
      plain_ = value.real;
    } else if constexpr (kParam.kind >= kText && kParam.kind <= kCustomData) {
      text_ = std::string(value.bytes);
    } else if constexpr (kParam.kind >= kBytes && kParam.kind <= kAnswer) {
      bytes_ = source.objects.keep(value.bytes);
    } else if constexpr (kParam.kind == kFrame) {
      bytes_ = source.objects.frame(value);
      is_null_ = value.size == 0;
    } else if constexpr (kParam.kind == kObject) {
      plain_ = reinterpret_cast<Plain>(source.objects.actual(kParam.of, value.address));
    } else if constexpr (kParam.kind == kPresence) {
      is_null_ = value.integer == 0;
    } else if constexpr (kParam.kind == kRect) {
      fillRect(source, value, &rect_);
    } else if constexpr (kParam.kind == kRecord) {
      fill(source, value, &record_);
    } else if constexpr (kParam.kind == kKeyStatuses) {
      const Values all = source.trace.inside(value);
      keys_.resize(all.size() / 2);
      for (std::size_t i = 0; i < keys_.size(); ++i) {
        memcpy(keys_[i].bytes, all[2 * i]->bytes.data(),
               std::min<std::size_t>(16, all[2 * i]->bytes.size()));
      }
    } else if constexpr (kParam.kind == kParamData) {
      const auto type = static_cast<int32_t>(values[static_cast<std::size_t>(kParam.ref)]->integer);
      makeParamData(source, type, value);
    } else if constexpr (kParam.kind == kOutLength) {
      record_ = static_cast<int>(value.integer);
    } else if constexpr (kParam.kind == kOutBrowserTrack) {
      const auto type = values[static_cast<std::size_t>(kParam.ref)]->integer;
      track_type_ = type;
    } else {
      static_assert(kParam.isOut());
    }
  }

  T get() {
    if constexpr (kParam.kind == kInt || kParam.kind == kPlayerId || kParam.kind == kReal ||
                  kParam.kind == kObject) {
      return plain_;
    } else if constexpr (kParam.kind >= kText && kParam.kind <= kCustomData) {
      if constexpr (kPointer) {
        return is_null_ ? nullptr : text_.c_str();
      } else {
        return text_;
      }
    } else if constexpr (kParam.kind >= kBytes && kParam.kind <= kFrame) {
      return is_null_ ? nullptr : reinterpret_cast<Plain>(bytes_);
    } else if constexpr (kParam.kind == kPresence) {
      if constexpr (kPointer) {
        return is_null_ ? nullptr : reinterpret_cast<Plain>(room_);
      } else {
        return reinterpret_cast<T>(room_);
      }
    } else if constexpr (kParam.kind == kRect || kParam.kind == kOutRect) {
      if constexpr (kPointer) {
        return is_null_ ? nullptr : &rect_;
      } else {
        return rect_;
      }
    } else if constexpr (kParam.kind == kRecord || kParam.kind == kOutLength) {
      return is_null_ ? nullptr : &record_;
    } else if constexpr (kParam.kind == kKeyStatuses) {
      return is_null_ ? nullptr : keys_.data();
    } else if constexpr (kParam.kind == kParamData) {
      return is_null_ ? nullptr : data_;
    } else if constexpr (kParam.kind == kOutBrowserTrack) {
      void* const records[] = {&video_, &audio_, &subtitle_};
      return is_null_ ? nullptr : records[track_type_ >= 0 && track_type_ < 3 ? track_type_ : 0];
    } else if constexpr (kParam.kind == kOutUrl || kParam.kind == kOutCustomData) {
      return text_;
    } else if constexpr (kParam.kind == kOutInt && !kPointer) {
      return *reinterpret_cast<std::remove_reference_t<T>*>(room_);
    } else {
      return is_null_ ? nullptr : reinterpret_cast<Plain>(room_);
    }
  }

 private:
  void makeParamData(const Source& source, int32_t type, const Value& value) {
    if (type == vexa::E_PARAM_TYPE_LOOP_COUNT) {
      number_ = static_cast<int32_t>(value.integer);
      data_ = &number_;
    } else if (type == vexa::E_PARAM_TYPE_ADD_SUBTITLE_URL) {
      const Values texts = source.trace.inside(value);
      if (texts.size() == 4) {
        subtitle_.url = texts[0]->bytes;
        subtitle_.kind = texts[1]->bytes;
        subtitle_.label = texts[2]->bytes;
        subtitle_.language = texts[3]->bytes;
      }
      data_ = &subtitle_;
    } else if (value.type == Value::Type::kBytes) {
      text_ = std::string(value.bytes);
      data_ = text_.data();
    } else {
      data_ = room_;
    }
  }

  using Record = std::conditional_t<kParam.kind == kRecord, Pointee, int>;
  using Number =
      std::conditional_t<std::is_class_v<Plain> || kParam.kind == kRect || kParam.kind == kPresence,
                         int, Plain>;

  bool is_null_ = false;
  Number plain_{};
  std::string text_;
  const char* bytes_ = nullptr;
  VexaRect rect_ = {};
  Record record_{};
  std::vector<VexaDrmKeyID_t> keys_;
  int32_t number_ = 0;
  const void* data_ = nullptr;
  int64_t track_type_ = 0;
  vexa::VexaVideoTrackInfo video_;
  vexa::VexaAudioTrackInfo audio_;
  vexa::VexaSubtitleTrackInfo subtitle_;
  alignas(16) char room_[1040] = {};
};

// Writes what an engine's function has written, by the value of its record.
template <std::size_t kPoint, std::size_t kIndex, typename Arguments>
void applyOut(const Source& source, const Value& value, const Arguments& arguments) {
  constexpr Param kParam = kPoints[kPoint].params[kIndex];
  constexpr std::size_t kRef = kParam.ref >= 0 ? static_cast<std::size_t>(kParam.ref) : 0;
  const auto& argument = std::get<kIndex>(arguments);
  if (value.type == Value::Type::kNone) {
    return;
  }
  if constexpr (kParam.kind == kOutInt || kParam.kind == kOutLength) {
    *argument = static_cast<std::remove_reference_t<decltype(*argument)>>(value.integer);
  } else if constexpr (kParam.kind == kOutReal) {
    *argument = value.real;
  } else if constexpr (kParam.kind == kOutRange) {
    const Values both = source.trace.inside(value);
    for (std::size_t i = 0; i < both.size() && i < 2; ++i) {
      argument[i] = both[i]->real;
    }
  } else if constexpr (kParam.kind == kOutObject) {
    *argument = source.objects.actual(kParam.of, value.address);
  } else if constexpr (kParam.kind == kOutText) {
    const auto capacity = static_cast<std::size_t>(std::get<kRef>(arguments));
    const std::size_t size = std::min(value.bytes.size(), capacity);
    memcpy(argument, value.bytes.data(), size);
    if (size < capacity) {
      argument[size] = '\0';
    }
  } else if constexpr (kParam.kind == kOutBuffer) {
    const int* const length = std::get<kRef>(arguments);
    const auto capacity = static_cast<std::size_t>(length != nullptr && *length > 0 ? *length : 0);
    memcpy(argument, value.bytes.data(), std::min(value.bytes.size(), capacity));
  } else if constexpr (kParam.kind == kOutTrack) {
    fill(source, value, argument);
  } else if constexpr (kParam.kind == kOutTextPointer) {
    *argument = source.objects.keep(value.bytes);
  } else {
    static_assert(!kParam.isOut());
  }
}

}  // namespace trace

#endif  // APPS_TRACE_REPLAY_ARGUMENTS_H_
