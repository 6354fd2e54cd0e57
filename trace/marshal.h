// Writes the arguments of a call as its row in the schema says. The C++ types come from the
// function itself; a row that does not fit them does not compile.
#ifndef TRACE_MARSHAL_H_
#define TRACE_MARSHAL_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "interface/media_types.h"
#include "trace/encoder.h"
#include "trace/schema.h"
#include "trace/secrets.h"
#include "vexa_drm_engine.h"
#include "vexa_media_engine.h"
#include "vexa_mse_engine.h"

namespace trace {

// What is written of texts and bytes.
struct Policy {
  SecretsKept kept;
  bool frames = false;  // the bytes of frames, not their checksum only
};

template <typename T>
constexpr bool kIsText = std::is_convertible_v<T, const char*>;

template <typename T>
int64_t integerOf(const T& value) {
  return static_cast<int64_t>(value);
}

template <typename T>
uint64_t addressOf(const T& value) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<uintptr_t>(value);
  } else {
    return value;
  }
}

// A pointer with a size of the caller's; a negative one is as good as none.
template <typename Pointer, typename Size>
std::string_view viewOf(Pointer data, Size size) {
  if (data == nullptr || integerOf(size) <= 0) {
    return {};
  }
  return {reinterpret_cast<const char*>(data), static_cast<std::size_t>(size)};
}

// The bytes, or what stands for them, by the kind of the parameter.
void encodeText(Encoder& out, const Policy& policy, Kind kind, std::string_view text);

void encodeRect(Encoder& out, const VexaRect& rect);
void encodeFrame(Encoder& out, const Policy& policy, std::string_view frame);
void encodeRecord(Encoder& out, const Policy& policy, const VexaMediaInitParam& record);
void encodeRecord(Encoder& out, const Policy& policy, const VexaMediaPlayerMetaData_t& record);
void encodeRecord(Encoder& out, const Policy& policy, const VexaMediaPlayerTextCueTrack_t& record);
void encodeRecord(Encoder& out, const Policy& policy, const VexaMediaPlayerTextCue_t& record);
void encodeRecord(Encoder& out, const Policy& policy, const VexaMseFrame& record);
void encodeRecord(Encoder& out, const Policy& policy, const VexaMediaPlayerTrackInfo_t& record);
void encodeBrowserTrack(Encoder& out, int32_t type, const void* record);
void encodeParamData(Encoder& out, const Policy& policy, int32_t type, const void* data,
                     unsigned int size);
void encodeReadParam(Encoder& out, int32_t type, const void* data);
void encodeKeys(Encoder& out, int count, const VexaDrmKeyID_t* ids,
                const VexaDrmKeyStatus_e* statuses);

// A table of callbacks: the places that are not null, as bits, and its context.
template <typename Table>
void encodeTable(Encoder& out, const Table& table, const void* context) {
  constexpr std::size_t kPlaces = sizeof(Table) / sizeof(void*);
  void* places[kPlaces];
  memcpy(places, &table, sizeof(table));
  int64_t bits = 0;
  for (std::size_t i = 0; i < kPlaces; ++i) {
    bits |= static_cast<int64_t>(places[i] != nullptr) << i;
  }
  out.group(2);
  out.integer(bits);
  out.address(addressOf(context));
}

template <typename Text>
void encodeAnyText(Encoder& out, const Policy& policy, Kind kind, const Text& text) {
  if constexpr (kIsText<Text>) {
    if (text == nullptr) {
      out.none();
      return;
    }
  }
  encodeText(out, policy, kind, text);
}

// The parameter `kIndex` of row `kPoint`, at the beginning of the call. Of what the callee writes,
// whether there is room for it.
template <std::size_t kPoint, std::size_t kIndex, typename Arguments>
// NOLINTNEXTLINE(readability-function-size): a branch for each kind of value
void encodeIn(Encoder& out, const Policy& policy, const Arguments& arguments) {
  constexpr Param kParam = kPoints[kPoint].params[kIndex];
  constexpr std::size_t kRef = kParam.ref >= 0 ? static_cast<std::size_t>(kParam.ref) : 0;
  const auto& argument = std::get<kIndex>(arguments);
  using Argument = std::decay_t<decltype(argument)>;
  if constexpr (kParam.kind == kInt || kParam.kind == kPlayerId) {
    out.integer(integerOf(argument));
  } else if constexpr (kParam.kind == kReal) {
    out.real(argument);
  } else if constexpr (kParam.kind >= kText && kParam.kind <= kCustomData) {
    encodeAnyText(out, policy, kParam.kind, argument);
  } else if constexpr (kParam.kind >= kBytes && kParam.kind <= kAnswer) {
    if (argument == nullptr) {
      out.none();
    } else {
      encodeText(out, policy, kParam.kind, viewOf(argument, std::get<kRef>(arguments)));
    }
  } else if constexpr (kParam.kind == kFrame) {
    encodeFrame(out, policy, viewOf(argument, std::get<kRef>(arguments)));
  } else if constexpr (kParam.kind == kObject) {
    out.address(addressOf(argument));
  } else if constexpr (kParam.kind == kPresence) {
    if constexpr (std::is_pointer_v<Argument>) {
      out.integer(argument != nullptr);
    } else {
      out.integer(1);
    }
  } else if constexpr (kParam.kind == kRect) {
    if constexpr (std::is_pointer_v<Argument>) {
      argument != nullptr ? encodeRect(out, *argument) : out.none();
    } else {
      encodeRect(out, argument);
    }
  } else if constexpr (kParam.kind == kRecord) {
    argument != nullptr ? encodeRecord(out, policy, *argument) : out.none();
  } else if constexpr (kParam.kind == kKeyStatuses) {
    encodeKeys(out, std::get<kRef>(arguments), argument, std::get<kIndex + 1>(arguments));
  } else if constexpr (kParam.kind == kParamData) {
    encodeParamData(out, policy, std::get<kRef>(arguments), argument,
                    std::get<kIndex + 1>(arguments));
  } else if constexpr (kParam.kind == kCallbacks) {
    if constexpr (std::is_pointer_v<Argument>) {
      argument != nullptr ? encodeTable(out, *argument, argument->context) : out.none();
    } else {
      encodeTable(out, argument, nullptr);  // its context is a parameter of its own
    }
  } else if constexpr (kParam.kind == kOutLength) {
    argument != nullptr ? out.integer(*argument) : out.none();
  } else {
    static_assert(kParam.isOut());
    if constexpr (std::is_pointer_v<Argument>) {
      out.integer(argument != nullptr);
    } else {
      out.integer(1);
    }
  }
}

// Where what the callee writes begins, and its size; nothing for the other parameters. It is looked
// at before a call: a callee that fails must leave it alone.
template <std::size_t kPoint, std::size_t kIndex, typename Arguments>
std::string_view roomOf(const Arguments& arguments) {
  constexpr Param kParam = kPoints[kPoint].params[kIndex];
  const auto& argument = std::get<kIndex>(arguments);
  if constexpr (kParam.kind == kOutRange) {
    return viewOf(argument, 2 * sizeof(double));
  } else if constexpr (kParam.kind == kOutInt || kParam.kind == kOutReal ||
                       kParam.kind == kOutObject || kParam.kind == kOutLength ||
                       kParam.kind == kOutTrack) {
    if constexpr (std::is_pointer_v<std::decay_t<decltype(argument)>>) {
      return viewOf(argument, sizeof(*argument));
    }
  } else if constexpr (kParam.kind == kOutText) {
    return viewOf(argument, std::get<static_cast<std::size_t>(kParam.ref)>(arguments));
  } else if constexpr (kParam.kind == kOutBuffer) {
    const int* const length = std::get<static_cast<std::size_t>(kParam.ref)>(arguments);
    return viewOf(argument, length != nullptr ? *length : 0);
  }
  return {};
}

// What the callee has written; the caller has seen that the pointer is not null. `room` is the size
// that `roomOf` had before the call.
template <std::size_t kPoint, std::size_t kIndex, typename Arguments>
// NOLINTNEXTLINE(readability-function-size): a branch for each kind of value
void encodeOut(Encoder& out, const Policy& policy, const Arguments& arguments,
               [[maybe_unused]] std::size_t room) {
  constexpr Param kParam = kPoints[kPoint].params[kIndex];
  constexpr std::size_t kRef = kParam.ref >= 0 ? static_cast<std::size_t>(kParam.ref) : 0;
  const auto& argument = std::get<kIndex>(arguments);
  if constexpr (kParam.kind == kOutInt || kParam.kind == kOutLength) {
    if constexpr (std::is_pointer_v<std::decay_t<decltype(argument)>>) {
      out.integer(integerOf(*argument));
    } else {
      out.integer(integerOf(argument));
    }
  } else if constexpr (kParam.kind == kOutReal) {
    out.real(*argument);
  } else if constexpr (kParam.kind == kOutRange) {
    out.group(2);
    out.real(argument[0]);
    out.real(argument[1]);
  } else if constexpr (kParam.kind == kOutObject) {
    out.address(addressOf(*argument));
  } else if constexpr (kParam.kind == kOutText) {
    const std::string_view text = viewOf(argument, room);
    encodeText(out, policy, kUrl, text.substr(0, text.find('\0')));
  } else if constexpr (kParam.kind == kOutBuffer) {
    // The length is the callee's word; the room is what the caller said before the call.
    const int* const length = std::get<kRef>(arguments);
    const std::size_t size =
        length != nullptr && *length > 0 ? static_cast<std::size_t>(*length) : 0;
    encodeText(out, policy, kUrl, viewOf(argument, room).substr(0, size));
  } else if constexpr (kParam.kind == kOutRect) {
    encodeRect(out, *argument);
  } else if constexpr (kParam.kind == kOutTrack) {
    encodeRecord(out, policy, *argument);
  } else if constexpr (kParam.kind == kOutBrowserTrack) {
    encodeBrowserTrack(out, std::get<kRef>(arguments), argument);
  } else if constexpr (kParam.kind == kOutParamData) {
    encodeReadParam(out, std::get<kRef>(arguments), argument);
  } else if constexpr (kParam.kind == kOutUrl) {
    encodeText(out, policy, kUrl, argument);
  } else if constexpr (kParam.kind == kOutCustomData) {
    encodeText(out, policy, kCustomData, argument);
  } else if constexpr (kParam.kind == kOutTextPointer) {
    out.text(*argument);
  } else if constexpr (kParam.kind == kOutNames) {
    out.text(argument);
  } else {
    static_assert(!kParam.isOut());
  }
}

// --- Whole calls. `Arguments` is a tuple of references to the call's arguments. ---

struct Room {
  uint32_t sum = 0;
  std::size_t size = 0;
};
using Rooms = Room[kMaxParams];

template <std::size_t kPoint, typename Arguments, std::size_t... kIndexes>
void encodeEnter([[maybe_unused]] Encoder& out, [[maybe_unused]] const Policy& policy,
                 [[maybe_unused]] const Arguments& arguments, [[maybe_unused]] Rooms& rooms,
                 std::index_sequence<kIndexes...>) {
  static_assert(sizeof...(kIndexes) == kPoints[kPoint].count(), "a parameter a column");
  constexpr bool kWatched = kPoints[kPoint].side == Side::kEngine;
  (encodeIn<kPoint, kIndexes>(out, policy, arguments), ...);
  if constexpr (kWatched) {
    const auto look = [](Room& room, std::string_view bytes) {
      room = {bytes.empty() ? 0 : checksum(bytes), bytes.size()};
    };
    (look(rooms[kIndexes], roomOf<kPoint, kIndexes>(arguments)), ...);
  }
}

template <std::size_t kPoint, std::size_t kIndex, typename Arguments>
void encodeOneOut(Encoder& out, const Policy& policy, const Arguments& arguments, bool failed,
                  const Room& room) {
  if constexpr (kPoints[kPoint].params[kIndex].isOut()) {
    const auto& argument = std::get<kIndex>(arguments);
    if constexpr (std::is_pointer_v<std::decay_t<decltype(argument)>>) {
      if (argument == nullptr) {
        out.none();
        return;
      }
    }
    // After a failure only what was written against the contract is worth a value.
    if (failed) {
      const std::string_view bytes = roomOf<kPoint, kIndex>(arguments).substr(0, room.size);
      if (bytes.empty() || checksum(bytes) == room.sum) {
        out.none();
        return;
      }
    }
    encodeOut<kPoint, kIndex>(out, policy, arguments, room.size);
  }
}

template <std::size_t kPoint, typename Arguments, std::size_t... kIndexes>
void encodeLeave([[maybe_unused]] Encoder& out, [[maybe_unused]] const Policy& policy,
                 [[maybe_unused]] const Arguments& arguments, [[maybe_unused]] bool failed,
                 [[maybe_unused]] const Rooms& rooms, std::index_sequence<kIndexes...>) {
  (encodeOneOut<kPoint, kIndexes>(out, policy, arguments, failed, rooms[kIndexes]), ...);
}

// The result, by the kind of the row; 0 is success where it is a number.
template <std::size_t kPoint, typename Result>
void encodeResult(Encoder& out, const Policy& policy, const Result& result) {
  constexpr Kind kResult = kPoints[kPoint].result.kind;
  if constexpr (kResult == kObject) {
    out.address(addressOf(result));
  } else if constexpr (kResult == kText) {
    encodeText(out, policy, kText, result);
  } else {
    static_assert(kResult == kInt || kResult == kPlayerId);
    out.integer(integerOf(result));
  }
}

}  // namespace trace

#endif  // TRACE_MARSHAL_H_
