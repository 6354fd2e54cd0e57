// The message ids of the DRM agent: each result takes one, and none is answered twice.
#ifndef VMP_DRM_RESULT_IDS_H_
#define VMP_DRM_RESULT_IDS_H_

#include <atomic>
#include <cstdint>

namespace vexa {

// The current id stays visible while its result is being delivered and advances afterwards. Results
// that are under way are counted beside it, so that two threads that deliver at the same moment
// take different ids; `reset` begins an age in which results of the one before advance nothing.
//
// Thread: any; one 64-bit atomic.
class ResultIds {
 public:
  // An id that was taken for one result.
  struct Taken {
    int32_t id;
    uint16_t age;
  };

  int32_t current() const { return unpack(state_.load()).id; }

  // Takes the next id that no result has.
  Taken take() {
    uint64_t packed = state_.load();
    for (;;) {
      State state = unpack(packed);
      const Taken taken = {after(state.id, state.under_way), state.age};
      ++state.under_way;
      if (state_.compare_exchange_weak(packed, pack(state))) {
        return taken;
      }
    }
  }

  // Takes `id` if it is the current one and no result has it.
  bool take(int32_t id, Taken* taken) {
    uint64_t packed = state_.load();
    for (;;) {
      State state = unpack(packed);
      if (state.id != id || state.under_way != 0) {
        return false;
      }
      *taken = {id, state.age};
      ++state.under_way;
      if (state_.compare_exchange_weak(packed, pack(state))) {
        return true;
      }
    }
  }

  // Whether no `reset` has come since the id was taken.
  bool isOfThisAge(const Taken& taken) const { return unpack(state_.load()).age == taken.age; }

  // The result was delivered: the next id becomes current.
  void answered(const Taken& taken) {
    uint64_t packed = state_.load();
    for (;;) {
      State state = unpack(packed);
      if (state.age != taken.age) {
        return;
      }
      --state.under_way;
      state.id = after(state.id, 1);
      if (state_.compare_exchange_weak(packed, pack(state))) {
        return;
      }
    }
  }

  // Ids start at 0 again.
  void reset() {
    uint64_t packed = state_.load();
    uint64_t next = 0;
    do {
      next = pack({0, 0, static_cast<uint16_t>(unpack(packed).age + 1)});
    } while (!state_.compare_exchange_weak(packed, next));
  }

 private:
  struct State {
    int32_t id;
    uint16_t under_way;
    uint16_t age;
  };

  static int32_t after(int32_t id, uint32_t count) {
    return static_cast<int32_t>(static_cast<uint32_t>(id) + count);
  }
  static State unpack(uint64_t packed) {
    return {static_cast<int32_t>(packed), static_cast<uint16_t>(packed >> 32),
            static_cast<uint16_t>(packed >> 48)};
  }
  static uint64_t pack(const State& state) {
    return uint64_t{state.age} << 48 | uint64_t{state.under_way} << 32 |
           static_cast<uint32_t>(state.id);
  }

  std::atomic<uint64_t> state_{0};
};

}  // namespace vexa

#endif  // VMP_DRM_RESULT_IDS_H_
