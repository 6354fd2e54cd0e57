// A rectangle that one thread writes and any thread reads, whole, without a lock.
#ifndef VMP_URL_SHARED_RECT_H_
#define VMP_URL_SHARED_RECT_H_

#include <atomic>
#include <cstdint>

#include "vexa_types.h"

namespace vexa {

// A sequence lock: odd while the writer is between two fields. Every field is an atomic with
// release and acquire order, so that a reader that sees any new field also sees the odd number
// before it. Two writers at once, against the rule, may leave a mixed rectangle; the number still
// ends even, and no reader hangs.
class SharedRect {
 public:
  // Thread: the one writer.
  void store(const VexaRect& rect) {
    sequence_.fetch_add(1, std::memory_order_relaxed);
    x_.store(rect.x, std::memory_order_release);
    y_.store(rect.y, std::memory_order_release);
    w_.store(rect.w, std::memory_order_release);
    h_.store(rect.h, std::memory_order_release);
    sequence_.fetch_add(1, std::memory_order_release);
  }

  // Thread: any. Repeats while the writer is at work.
  VexaRect load() const {
    for (;;) {
      const uint32_t before = sequence_.load(std::memory_order_acquire);
      const VexaRect rect = {x_.load(std::memory_order_acquire), y_.load(std::memory_order_acquire),
                             w_.load(std::memory_order_acquire),
                             h_.load(std::memory_order_acquire)};
      const uint32_t after = sequence_.load(std::memory_order_relaxed);
      if (before == after && before % 2 == 0) {
        return rect;
      }
    }
  }

 private:
  std::atomic<uint32_t> sequence_{0};
  std::atomic<int32_t> x_{0};
  std::atomic<int32_t> y_{0};
  std::atomic<int32_t> w_{0};
  std::atomic<int32_t> h_{0};
};

}  // namespace vexa

#endif  // VMP_URL_SHARED_RECT_H_
