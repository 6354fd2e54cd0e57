// Stands before every source that the explorer runs, by a forced include: the standard library's
// atomics, locks and threads become the explorer's, without a change in the source.
//
// EXPLORE_ENGINE: the source is the engine's, whose own objects are not scheduling points.
#ifndef TESTS_EXPLORE_SHIM_H_
#define TESTS_EXPLORE_SHIM_H_

// What uses the names below for itself comes first.
#include <pthread.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <future>
#include <iostream>
#include <iterator>
#include <limits>
#include <list>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <shared_mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "tests/explore/sync.h"

namespace std {  // NOLINT: the names are looked for here

#ifdef EXPLORE_ENGINE
template <typename T>
using explored_atomic = explore::Atomic<T, true>;
using explored_mutex = explore::BasicMutex<false, true>;
using explored_recursive_mutex = explore::BasicMutex<true, true>;
using explored_condition_variable = explore::BasicConditionVariable<true>;
#else
template <typename T>
using explored_atomic = explore::Atomic<T, false>;
using explored_mutex = explore::BasicMutex<false, false>;
using explored_recursive_mutex = explore::BasicMutex<true, false>;
using explored_condition_variable = explore::BasicConditionVariable<false>;
#endif
using explored_thread = explore::Thread;

template <typename T>
shared_ptr<T> explored_atomic_load(const shared_ptr<T>* from) {
  return explore::atomicLoad(from);
}
template <typename T, typename U>
void explored_atomic_store(shared_ptr<T>* to, U&& value) {
  explore::atomicExchange(to, shared_ptr<T>(std::forward<U>(value)));
}
template <typename T, typename U>
shared_ptr<T> explored_atomic_exchange(shared_ptr<T>* to, U&& value) {
  return explore::atomicExchange(to, shared_ptr<T>(std::forward<U>(value)));
}

namespace explored_this_thread {
inline void yield() { explore::scheduler().yield(); }
inline explore::Thread::id get_id() { return explore::Thread::id(explore::scheduler().current()); }
template <typename Duration>
void sleep_for(const Duration&) {
  yield();
}
}  // namespace explored_this_thread

}  // namespace std

// A detached thread is joined by nobody; attributes make no difference here.
inline int explored_pthread_create(pthread_t* thread, const pthread_attr_t*, void* (*entry)(void*),
                                   void* argument) {
  *thread = static_cast<pthread_t>(
      explore::scheduler().spawn("worker", [entry, argument] { entry(argument); }));
  return 0;
}
inline int explored_pthread_join(pthread_t thread, void**) {
  explore::scheduler().join(static_cast<int>(thread));
  return 0;
}

#define atomic explored_atomic
#define atomic_load explored_atomic_load
#define atomic_store explored_atomic_store
#define atomic_exchange explored_atomic_exchange
#define mutex explored_mutex
#define recursive_mutex explored_recursive_mutex
#define condition_variable explored_condition_variable
#define thread explored_thread
#define this_thread explored_this_thread
#define pthread_create explored_pthread_create
#define pthread_join explored_pthread_join

#ifdef EXPLORE_ENGINE  // base/mutex.h makes other types of other mutexes
#define Mutex EngineMutex
#define MutexLock EngineMutexLock
#define ConditionVariable EngineConditionVariable
#endif

#endif  // TESTS_EXPLORE_SHIM_H_
