// Finds two accesses to ordinary memory that nothing orders, in whichever order they happen to run.
#ifndef TESTS_EXPLORE_RACES_H_
#define TESTS_EXPLORE_RACES_H_

#include <cstddef>
#include <cstdint>

namespace explore {

// Whether a run goes on: nothing is looked at otherwise.
void watch(bool on);

enum class Access : uint8_t { kRead, kWrite, kFree };

// The current thread touches `size` bytes at `address`; `place` is the return address of whoever
// reports it. A fault, when another thread's access to them is neither before nor after it by what
// locks, atomics and threads order, and one of the two writes or frees; and when they are freed.
void accessed(const void* address, std::size_t size, Access access, const void* place);

// The same for what the standard library does with an object of the core. What the core itself has
// never touched is not looked at: it belongs to the engine or the browser.
void accessedInLibrary(const void* address, std::size_t size, Access access, const void* place);

// The bytes are the current thread's from now on; nobody's from now on.
void allocated(const void* address, std::size_t size);
void freed(const void* address, std::size_t size, const void* place);

// An atomic operation that the explorer does not schedule: it orders what is around it.
void synchronised(const void* address);

// The engine has ended a callback; it returns from a call after which none comes any more.
void callbackEnded();
void callbacksAwaited();

}  // namespace explore

#endif  // TESTS_EXPLORE_RACES_H_
