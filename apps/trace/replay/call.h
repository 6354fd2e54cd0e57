// The templates that a row of the schema and a C++ function type become a call of.
#ifndef APPS_TRACE_REPLAY_CALL_H_
#define APPS_TRACE_REPLAY_CALL_H_

#include <tuple>
#include <utility>

#include "apps/trace/replay/stage.h"

namespace trace {

// The library asks or reports something: compares it, does what the record has in it, and returns
// the place of the record that ends it.
template <std::size_t kPoint, typename... Arguments>
std::size_t fromLibrary(const Arguments&... arguments) {
  Stage& stage = Stage::current();
  Encoder values(nullptr);
  Rooms rooms;
  encodeEnter<kPoint>(values, stage.policy(), std::tuple<const Arguments&...>(arguments...), rooms,
                      std::index_sequence_for<Arguments...>());
  const std::size_t enter = stage.expect(kPoint, Phase::kEnter, values);
  return stage.serve(enter);
}

template <std::size_t kPoint, std::size_t kIndex, typename Arguments>
void applyOne(const Source& source, const Values& values, std::size_t* next,
              const Arguments& arguments) {
  if constexpr (kPoints[kPoint].params[kIndex].isOut()) {
    if (*next < values.size()) {
      applyOut<kPoint, kIndex>(source, *values[(*next)++], arguments);
    }
  }
}

// An engine's function: returns and writes what the record has.
template <std::size_t kPoint, typename... Arguments, std::size_t... kIndexes>
int asRecorded(std::size_t leave, std::index_sequence<kIndexes...>, const Arguments&... arguments) {
  Stage& stage = Stage::current();
  const Values values = stage.trace().valuesOf(stage.trace().events[leave]);
  [[maybe_unused]] std::size_t next = 1;
  [[maybe_unused]] const std::tuple<const Arguments&...> all(arguments...);
  (applyOne<kPoint, kIndexes>(stage.source(), values, &next, all), ...);
  return values.empty() ? -1 : static_cast<int>(values[0]->integer);
}

template <std::size_t kPoint, typename Function>
struct EngineFunction;

template <std::size_t kPoint, typename... Arguments>
struct EngineFunction<kPoint, int(Arguments...)> {
  static int call(const void*, Arguments... arguments) {
    const std::size_t leave = fromLibrary<kPoint>(arguments...);
    return asRecorded<kPoint>(leave, std::index_sequence_for<Arguments...>(), arguments...);
  }
};

// A call into the library, with arguments made of the values of its record; compares its end.
template <std::size_t kPoint, typename Result, typename... Parameters>
struct IntoLibrary {
  template <typename Call, std::size_t... kIndexes>
  static void run(Stage& stage, std::size_t event, Call&& call, std::index_sequence<kIndexes...>) {
    const Values values = stage.trace().valuesOf(stage.trace().events[event]);
    [[maybe_unused]] const Source source = stage.source();
    [[maybe_unused]] std::tuple<Made<kPoint, kIndexes, Parameters>...> made(
        MadeFrom<kIndexes>{source, values}...);
    const std::tuple<Parameters...> arguments(std::get<kIndexes>(made).get()...);
    Encoder out(nullptr);
    Rooms rooms;
    {
      Encoder unused(nullptr);
      encodeEnter<kPoint>(unused, stage.policy(), arguments, rooms,
                          std::index_sequence<kIndexes...>());
    }
    bool failed = false;
    if constexpr (std::is_void_v<Result>) {
      call(std::get<kIndexes>(arguments)...);
    } else {
      const Result result = call(std::get<kIndexes>(arguments)...);
      encodeResult<kPoint>(out, stage.policy(), result);
      if constexpr (kPoints[kPoint].result.kind == kInt) {
        failed = static_cast<int64_t>(result) != 0;
      }
    }
    encodeLeave<kPoint>(out, stage.policy(), arguments, failed, rooms,
                        std::index_sequence<kIndexes...>());
    stage.expect(kPoint, Phase::kLeave, out);
  }

  template <std::size_t kIndex>
  struct MadeFrom {
    const Source& source;
    const Values& values;
    template <typename T>
    operator Made<kPoint, kIndex, T>() const {  // NOLINT: it is what a tuple is made of
      return Made<kPoint, kIndex, T>(source, values);
    }
  };
};

// Calls a function, or a member function whose object is the first parameter.
template <std::size_t kPoint, typename Result, typename... Parameters>
void callFunction(Stage& stage, std::size_t event, Result (*function)(Parameters...)) {
  IntoLibrary<kPoint, Result, Parameters...>::run(
      stage, event,
      [&](auto&&... arguments) -> Result {
        return function(static_cast<Parameters>(arguments)...);
      },
      std::index_sequence_for<Parameters...>());
}

template <std::size_t kPoint, typename Object, typename Result, typename... Parameters>
void callMember(Stage& stage, std::size_t event, Result (Object::*member)(Parameters...)) {
  IntoLibrary<kPoint, Result, Object*, Parameters...>::run(
      stage, event,
      [&](Object* object, auto&&... arguments) -> Result {
        return (object->*member)(static_cast<Parameters>(arguments)...);
      },
      std::index_sequence_for<Object*, Parameters...>());
}

}  // namespace trace

#endif  // APPS_TRACE_REPLAY_CALL_H_
