#include "tests/explore/fiber.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#ifdef EXPLORE_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

#ifdef __x86_64__
// Saves what a called function must preserve, changes the stack, and returns on the new one.
// ucontext would make a system call for each switch.
extern "C" void explore_switch(void** old_stack, void* new_stack);
__asm__(R"(
.text
.globl explore_switch
.hidden explore_switch
.type explore_switch, @function
explore_switch:
  pushq %rbp
  pushq %rbx
  pushq %r12
  pushq %r13
  pushq %r14
  pushq %r15
  movq %rsp, (%rdi)
  movq %rsi, %rsp
  popq %r15
  popq %r14
  popq %r13
  popq %r12
  popq %rbx
  popq %rbp
  ret
.size explore_switch, . - explore_switch
)");
#endif

namespace explore {
namespace {

Context* leaving = nullptr;  // the context of the last switch, until the new one has arrived

}  // namespace

Context::~Context() {
  if (stack_ != nullptr) {
    munmap(stack_, kStackSize);
  }
}

void Context::prepare(void (*entry)()) {
  if (stack_ == nullptr) {
    void* const memory = mmap(nullptr, kStackSize, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) {
      abort();
    }
    stack_ = static_cast<char*>(memory);
    bottom_ = stack_;
    size_ = kStackSize;
  }
#ifdef EXPLORE_ADDRESS_SANITIZER
  __asan_unpoison_memory_region(stack_, kStackSize);
  fake_stack_ = nullptr;
#endif
#ifdef __x86_64__
  // From the top: the return address of `entry` (none), `entry`, and six registers. A function is
  // entered with the stack 8 bytes off a multiple of 16.
  auto** top = reinterpret_cast<void**>(stack_ + kStackSize);
  *--top = nullptr;
  *--top = reinterpret_cast<void*>(entry);
  for (int i = 0; i < 6; ++i) {
    *--top = nullptr;
  }
  stack_pointer_ = top;
#else
  getcontext(&context_);
  context_.uc_stack.ss_sp = stack_;
  context_.uc_stack.ss_size = kStackSize;
  context_.uc_link = nullptr;
  makecontext(&context_, entry, 0);
#endif
}

void Context::switchTo(Context& to) {
  leaving = this;
#ifdef EXPLORE_ADDRESS_SANITIZER
  __sanitizer_start_switch_fiber(&fake_stack_, to.bottom_, to.size_);
#endif
#ifdef __x86_64__
  explore_switch(&stack_pointer_, to.stack_pointer_);
#else
  swapcontext(&context_, &to.context_);
#endif
  arrived();
}

void Context::arrived() {
#ifdef EXPLORE_ADDRESS_SANITIZER
  // The bounds of the first stack become known here.
  __sanitizer_finish_switch_fiber(fake_stack_, &leaving->bottom_, &leaving->size_);
#endif
}

}  // namespace explore
