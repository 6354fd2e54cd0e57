// What the compiler calls in the core's sources, which are built with -fsanitize=thread and without
// that sanitizer's library: each access to memory that it cannot prove to be the thread's own.
#include <libxml/xmlmemory.h>
#include <malloc.h>
#include <sys/single_threaded.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "tests/explore/races.h"

#define PLACE __builtin_return_address(0)

using explore::Access;

namespace {

// The standard library leaves atomic operations out while a process has one thread.
[[maybe_unused]] const bool counts_atomically = (__libc_single_threaded = 0, true);

void* allocated(std::size_t size) {
  void* const memory = malloc(size > 0 ? size : 1);
  if (memory != nullptr) {
    explore::allocated(memory, malloc_usable_size(memory));
  }
  return memory;
}

void* allocatedOrThrown(std::size_t size) {
  void* const memory = allocated(size);
  if (memory == nullptr) {
    throw std::bad_alloc();
  }
  return memory;
}

void freedAt(void* memory, const void* place) {
  if (memory != nullptr) {
    explore::freed(memory, malloc_usable_size(memory), place);
    free(memory);
  }
}

void freed(void* memory) { freedAt(memory, PLACE); }

void* reallocated(void* memory, std::size_t size) {
  if (memory != nullptr) {
    explore::freed(memory, malloc_usable_size(memory), PLACE);
  }
  void* const moved = realloc(memory, size);
  if (moved != nullptr) {
    explore::allocated(moved, malloc_usable_size(moved));
  }
  return moved;
}

char* duplicated(const char* text) {
  auto* const copy = static_cast<char*>(allocated(strlen(text) + 1));
  return copy != nullptr ? strcpy(copy, text) : nullptr;
}

// The core writes into what libxml2 has allocated.
[[maybe_unused]] const bool parser_allocates_here =
    xmlMemSetup(&freed, &allocated, &reallocated, &duplicated) == 0;

}  // namespace

void* operator new(std::size_t size) { return allocatedOrThrown(size); }
void* operator new[](std::size_t size) { return allocatedOrThrown(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocated(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocated(size); }
void operator delete(void* memory) noexcept { freedAt(memory, PLACE); }
void operator delete[](void* memory) noexcept { freedAt(memory, PLACE); }
void operator delete(void* memory, std::size_t) noexcept { freedAt(memory, PLACE); }
void operator delete[](void* memory, std::size_t) noexcept { freedAt(memory, PLACE); }

#define ACCESS_HOOKS(size)                                                                  \
  void __tsan_read##size(void* at) { explore::accessed(at, size, Access::kRead, PLACE); }   \
  void __tsan_write##size(void* at) { explore::accessed(at, size, Access::kWrite, PLACE); } \
  void __tsan_unaligned_read##size(void* at) {                                              \
    explore::accessed(at, size, Access::kRead, PLACE);                                      \
  }                                                                                         \
  void __tsan_unaligned_write##size(void* at) {                                             \
    explore::accessed(at, size, Access::kWrite, PLACE);                                     \
  }

// Atomic operations outside of the explorer's own types: reference counts and guards.
#define ATOMIC_HOOKS(bits)                                                                         \
  using Word##bits = uint##bits##_t;                                                               \
  Word##bits __tsan_atomic##bits##_load(const volatile Word##bits* at, int order) {                \
    if (order != __ATOMIC_RELAXED) {                                                               \
      explore::synchronised(const_cast<const Word##bits*>(at));                                    \
    }                                                                                              \
    return *at;                                                                                    \
  }                                                                                                \
  void __tsan_atomic##bits##_store(volatile Word##bits* at, Word##bits value, int order) {         \
    if (order != __ATOMIC_RELAXED) {                                                               \
      explore::synchronised(const_cast<Word##bits*>(at));                                          \
    }                                                                                              \
    *at = value;                                                                                   \
  }                                                                                                \
  Word##bits __tsan_atomic##bits##_exchange(volatile Word##bits* at, Word##bits value, int) {      \
    explore::synchronised(const_cast<Word##bits*>(at));                                            \
    const Word##bits old = *at;                                                                    \
    *at = value;                                                                                   \
    return old;                                                                                    \
  }                                                                                                \
  Word##bits __tsan_atomic##bits##_fetch_add(volatile Word##bits* at, Word##bits by, int) {        \
    explore::synchronised(const_cast<Word##bits*>(at));                                            \
    const Word##bits old = *at;                                                                    \
    *at = static_cast<Word##bits>(old + by);                                                       \
    return old;                                                                                    \
  }                                                                                                \
  Word##bits __tsan_atomic##bits##_fetch_sub(volatile Word##bits* at, Word##bits by, int) {        \
    explore::synchronised(const_cast<Word##bits*>(at));                                            \
    const Word##bits old = *at;                                                                    \
    *at = static_cast<Word##bits>(old - by);                                                       \
    return old;                                                                                    \
  }                                                                                                \
  int __tsan_atomic##bits##_compare_exchange_strong(volatile Word##bits* at, Word##bits* expected, \
                                                    Word##bits value, int, int) {                  \
    explore::synchronised(const_cast<Word##bits*>(at));                                            \
    if (*at == *expected) {                                                                        \
      *at = value;                                                                                 \
      return 1;                                                                                    \
    }                                                                                              \
    *expected = *at;                                                                               \
    return 0;                                                                                      \
  }

extern "C" {

void __tsan_init() {}
void __tsan_func_entry(void*) {}
void __tsan_func_exit() {}
void __tsan_vptr_read(void** at) { explore::accessed(at, sizeof(*at), Access::kRead, PLACE); }
void __tsan_vptr_update(void** at, void* value) {
  if (*at != value) {
    explore::accessed(at, sizeof(*at), Access::kWrite, PLACE);
  }
}
void __tsan_read_range(void* at, std::size_t size) {
  explore::accessed(at, size, Access::kRead, PLACE);
}
void __tsan_write_range(void* at, std::size_t size) {
  explore::accessed(at, size, Access::kWrite, PLACE);
}
ACCESS_HOOKS(1)
ACCESS_HOOKS(2)
ACCESS_HOOKS(4)
ACCESS_HOOKS(8)
ACCESS_HOOKS(16)
ATOMIC_HOOKS(8)
ATOMIC_HOOKS(16)
ATOMIC_HOOKS(32)
ATOMIC_HOOKS(64)

}  // extern "C"

// --- The standard library's strings ---

#define STRING std::string
#define WRAPPED(name) __wrap__ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE##name
#define REAL(name) __real__ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE##name

extern "C" {

void REAL(9_M_assignERKS4_)(STRING*, const STRING*);
void WRAPPED(9_M_assignERKS4_)(STRING* to, const STRING* from) {
  explore::accessedInLibrary(from, sizeof(STRING), Access::kRead, PLACE);
  explore::accessedInLibrary(to, sizeof(STRING), Access::kWrite, PLACE);
  REAL(9_M_assignERKS4_)(to, from);
}

STRING& REAL(9_M_appendEPKcm)(STRING*, const char*, std::size_t);
STRING& WRAPPED(9_M_appendEPKcm)(STRING* to, const char* text, std::size_t size) {
  explore::accessedInLibrary(to, sizeof(STRING), Access::kWrite, PLACE);
  return REAL(9_M_appendEPKcm)(to, text, size);
}

}  // extern "C"
