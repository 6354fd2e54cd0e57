// Rules about locks that clang checks (`-Wthread-safety`, preset `thread-safety`); other compilers
// ignore them. The names carry a prefix, because a browser's own headers define the bare ones.
#ifndef BASE_ANNOTATIONS_H_
#define BASE_ANNOTATIONS_H_

#if defined(__clang__)
#define VEXA_THREAD_ANNOTATION_(x) __attribute__((x))
#else
#define VEXA_THREAD_ANNOTATION_(x)
#endif

// A type that is locked and unlocked, and a type that does so by its lifetime.
#define VEXA_CAPABILITY(name) VEXA_THREAD_ANNOTATION_(capability(name))
#define VEXA_SCOPED_CAPABILITY VEXA_THREAD_ANNOTATION_(scoped_lockable)

// The member, or what it points to, is only touched with the mutex held.
#define VEXA_GUARDED_BY(mutex) VEXA_THREAD_ANNOTATION_(guarded_by(mutex))
#define VEXA_PT_GUARDED_BY(mutex) VEXA_THREAD_ANNOTATION_(pt_guarded_by(mutex))

// Callers hold the mutex, or must not hold it.
#define VEXA_REQUIRES(...) VEXA_THREAD_ANNOTATION_(requires_capability(__VA_ARGS__))
#define VEXA_EXCLUDES(...) VEXA_THREAD_ANNOTATION_(locks_excluded(__VA_ARGS__))

// The function locks or unlocks; `TRY_ACQUIRE` names the result that means locked first.
#define VEXA_ACQUIRE(...) VEXA_THREAD_ANNOTATION_(acquire_capability(__VA_ARGS__))
#define VEXA_TRY_ACQUIRE(...) VEXA_THREAD_ANNOTATION_(try_acquire_capability(__VA_ARGS__))
#define VEXA_RELEASE(...) VEXA_THREAD_ANNOTATION_(release_capability(__VA_ARGS__))

// The function tells the compiler that the mutex is held, where that follows from the program.
#define VEXA_ASSERT_CAPABILITY(x) VEXA_THREAD_ANNOTATION_(assert_capability(x))

// The order in which two mutexes are taken.
#define VEXA_ACQUIRED_BEFORE(...) VEXA_THREAD_ANNOTATION_(acquired_before(__VA_ARGS__))
#define VEXA_ACQUIRED_AFTER(...) VEXA_THREAD_ANNOTATION_(acquired_after(__VA_ARGS__))

#define VEXA_RETURN_CAPABILITY(x) VEXA_THREAD_ANNOTATION_(lock_returned(x))

#endif  // BASE_ANNOTATIONS_H_
