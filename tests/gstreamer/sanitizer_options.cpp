// What the address sanitizer is to know when it runs these tests; without it nothing calls these.
// The sanitizer is a library of its own, which finds them by the dynamic linker.
#define SANITIZER_TEXT extern "C" __attribute__((visibility("default"))) const char*

// The names are the sanitizer's. NOLINTBEGIN(readability-identifier-naming)

// Only whole stacks show whose a leak is.
SANITIZER_TEXT __asan_default_options() { return "fast_unwind_on_malloc=0"; }

SANITIZER_TEXT __lsan_default_options() { return "print_suppressions=0"; }

// GLib: the first table of its quarks, made by its constructor under the dynamic linker.
SANITIZER_TEXT __lsan_default_suppressions() { return "leak:ld-linux"; }

// NOLINTEND(readability-identifier-naming)
