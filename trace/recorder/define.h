// Defines functions whose types are known from a declaration, and need not be written again.
#ifndef TRACE_RECORDER_DEFINE_H_
#define TRACE_RECORDER_DEFINE_H_

#include <cstddef>
#include <tuple>

namespace trace {

// The types of a function, by their places.
template <typename Function>
struct Types;
template <typename Result, typename... Arguments>
struct Types<Result(Arguments...)> {
  using Returned = Result;
  template <std::size_t kIndex>
  using Argument = std::tuple_element_t<kIndex, std::tuple<Arguments...>>;
};

// Defines the function `name` of type `type` and so many parameters: it calls what follows, with
// the place that it was called from first. The loader must find a function, not a resolver of one:
// it may bind the library before it has relocated the recorder.
#define TRACE_T(type, i) typename ::trace::Types<type>::template Argument<i>
#define TRACE_FROM(...) __VA_ARGS__(__builtin_return_address(0)
#define TRACE_R(name, type) \
  __attribute__((visibility("default"))) typename ::trace::Types<type>::Returned name
#define TRACE_DEFINE_0(name, type, ...)                    \
  TRACE_R(name, type)() { return TRACE_FROM(__VA_ARGS__)); \
  }
#define TRACE_DEFINE_1(name, type, ...)                                         \
  TRACE_R(name, type)(TRACE_T(type, 0) a) { return TRACE_FROM(__VA_ARGS__), a); \
  }
#define TRACE_DEFINE_2(name, type, ...)                         \
  TRACE_R(name, type)(TRACE_T(type, 0) a, TRACE_T(type, 1) b) { \
    return TRACE_FROM(__VA_ARGS__), a, b);                      \
  }
#define TRACE_DEFINE_3(name, type, ...)                                             \
  TRACE_R(name, type)(TRACE_T(type, 0) a, TRACE_T(type, 1) b, TRACE_T(type, 2) c) { \
    return TRACE_FROM(__VA_ARGS__), a, b, c);                                       \
  }
#define TRACE_DEFINE_4(name, type, ...)                                              \
  TRACE_R(name, type)                                                                \
  (TRACE_T(type, 0) a, TRACE_T(type, 1) b, TRACE_T(type, 2) c, TRACE_T(type, 3) d) { \
    return TRACE_FROM(__VA_ARGS__), a, b, c, d);                                     \
  }
#define TRACE_DEFINE_5(name, type, ...)                                            \
  TRACE_R(name, type)                                                              \
  (TRACE_T(type, 0) a, TRACE_T(type, 1) b, TRACE_T(type, 2) c, TRACE_T(type, 3) d, \
   TRACE_T(type, 4) e) {                                                           \
    return TRACE_FROM(__VA_ARGS__), a, b, c, d, e);                                \
  }
#define TRACE_DEFINE_6(name, type, ...)                                            \
  TRACE_R(name, type)                                                              \
  (TRACE_T(type, 0) a, TRACE_T(type, 1) b, TRACE_T(type, 2) c, TRACE_T(type, 3) d, \
   TRACE_T(type, 4) e, TRACE_T(type, 5) f) {                                       \
    return TRACE_FROM(__VA_ARGS__), a, b, c, d, e, f);                             \
  }
#define TRACE_DEFINE_9(name, type, ...)                                            \
  TRACE_R(name, type)                                                              \
  (TRACE_T(type, 0) a, TRACE_T(type, 1) b, TRACE_T(type, 2) c, TRACE_T(type, 3) d, \
   TRACE_T(type, 4) e, TRACE_T(type, 5) f, TRACE_T(type, 6) g, TRACE_T(type, 7) h, \
   TRACE_T(type, 8) i) {                                                           \
    return TRACE_FROM(__VA_ARGS__), a, b, c, d, e, f, g, h, i);                    \
  }

}  // namespace trace

#endif  // TRACE_RECORDER_DEFINE_H_
