// A context of execution with a stack of its own, switched to by hand on one thread.
#ifndef TESTS_EXPLORE_FIBER_H_
#define TESTS_EXPLORE_FIBER_H_

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define EXPLORE_ADDRESS_SANITIZER 1
#endif
#ifndef __x86_64__
#include <ucontext.h>
#endif

namespace explore {

// Thread: one. Nothing is unwound at the end: whoever leaves `entry` must have switched away for
// good.
class Context {
 public:
  static constexpr std::size_t kStackSize = std::size_t{256} * 1024;

  // The context of the caller, which has a stack already.
  Context() = default;
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // The next switch to this context calls `entry`, which must not return. The stack is made once
  // and used again.
  void prepare(void (*entry)());

  // Goes on in `to`; returns when another context switches back.
  void switchTo(Context& to);

  bool contains(const void* address) const {
    const auto* const at = static_cast<const char*>(address);
    return at >= stack_ && at < stack_ + kStackSize;
  }

  // To be called first in `entry`.
  void arrived();

 private:
  char* stack_ = nullptr;  // lowest address; null for a context that had a stack already
#ifdef __x86_64__
  void* stack_pointer_ = nullptr;
#else
  ucontext_t context_ = {};
#endif
  // What the address sanitizer keeps of each stack.
  void* fake_stack_ = nullptr;
  const void* bottom_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace explore

#endif  // TESTS_EXPLORE_FIBER_H_
