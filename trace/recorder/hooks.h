// How a function of the library or of the platform is stood in front of.
#ifndef TRACE_RECORDER_HOOKS_H_
#define TRACE_RECORDER_HOOKS_H_

#include <cstddef>
#include <type_traits>

#include "trace/recorder/define.h"
#include "trace/recorder/recorder.h"
#include "trace/recorder/symbols.h"

namespace trace {

// A function of the platform: recorded, and handed on to the one that the program would have
// called. What a platform calls of its own is not a call of the library's, and leaves no record.
template <std::size_t kPoint, typename Function>
struct Interposed;

template <std::size_t kPoint, typename Result, typename... Arguments>
struct Interposed<kPoint, Result(Arguments...)> {
  using Function = Result(Arguments...);

  // `caller`: where the call comes from.
  static Result call(const void* caller, Arguments... arguments) {
    auto* const function = reinterpret_cast<Function*>(real.address());
    if (function == nullptr) {
      return failure();
    }
    if (real.module().holds(caller)) {
      return function(arguments...);
    }
    return traced<kPoint>([&] { return function(arguments...); }, arguments...);
  }

  static Result failure() {
    if constexpr (std::is_pointer_v<Result>) {
      return nullptr;
    } else if constexpr (!std::is_void_v<Result>) {
      return static_cast<Result>(-1);
    }
  }

  static RealFunction real;
};

// Where the real function of a row is.
#define TRACE_REAL(name, type, ...) \
  template <>                       \
  trace::RealFunction trace::Interposed<::trace::pointNumber(#name), type>::real(__VA_ARGS__)

}  // namespace trace

#endif  // TRACE_RECORDER_HOOKS_H_
