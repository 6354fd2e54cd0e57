// The recording of this process, and what every hook does around a call.
#ifndef TRACE_RECORDER_RECORDER_H_
#define TRACE_RECORDER_RECORDER_H_

#include <atomic>
#include <cstddef>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "trace/marshal.h"
#include "trace/ring.h"
#include "trace/schema.h"

namespace trace {

// Opens its file at the first call that is worth a record; a process that never uses the library
// leaves none. A forked child goes on in a file of its own. Thread: any.
class Recorder {
 public:
  // Null when there is nothing to record into.
  static Recorder* get();

  const Policy& policy() const { return policy_; }
  Addresses* addresses() { return ring_.get(); }
  void append(std::size_t point, Phase phase, const Encoder& values);

 private:
  Recorder(std::unique_ptr<Ring> ring, const Policy& policy)
      : policy_(policy), ring_(std::move(ring)) {}

  static Recorder* open();
  static void lockForFork();
  static void unlockInParent();
  static void forgetInChild();

  const Policy policy_;
  const std::unique_ptr<Ring> ring_;
};

// Runs `call` with a record before and one after it. `arguments` are what the record shows, which
// are not always what `call` passes on.
template <std::size_t kPoint, typename Call, typename... Arguments>
std::invoke_result_t<Call> traced(Call&& call, const Arguments&... arguments) {
  Recorder* const recorder = Recorder::get();
  if (recorder == nullptr) {
    return call();
  }
  constexpr std::index_sequence_for<Arguments...> kIndexes;
  const std::tuple<const Arguments&...> all(arguments...);
  Rooms rooms;
  {
    Encoder values(recorder->addresses());
    encodeEnter<kPoint>(values, recorder->policy(), all, rooms, kIndexes);
    recorder->append(kPoint, Phase::kEnter, values);
  }
  Encoder values(recorder->addresses());
  // An exception leaves a record without a result.
  struct Leave {
    ~Leave() { recorder->append(kPoint, Phase::kLeave, values); }
    Recorder* recorder;
    Encoder& values;
  } leave{recorder, values};
  if constexpr (std::is_void_v<std::invoke_result_t<Call>>) {
    call();
    encodeLeave<kPoint>(values, recorder->policy(), all, false, rooms, kIndexes);
  } else {
    auto result = call();
    encodeResult<kPoint>(values, recorder->policy(), result);
    bool failed = false;
    if constexpr (kPoints[kPoint].result.kind == kInt) {
      failed = static_cast<int64_t>(result) != 0;
    }
    encodeLeave<kPoint>(values, recorder->policy(), all, failed, rooms, kIndexes);
    return result;
  }
}

// A record of its own, of values that are written by `encode`.
template <typename Encode>
void note(std::size_t point, Encode&& encode) {
  Recorder* const recorder = Recorder::get();
  if (recorder != nullptr) {
    Encoder values(recorder->addresses());
    encode(values, recorder->policy());
    recorder->append(point, Phase::kSingle, values);
  }
}

}  // namespace trace

#endif  // TRACE_RECORDER_RECORDER_H_
