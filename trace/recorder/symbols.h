// Where the functions are that the recorder stands in front of.
#ifndef TRACE_RECORDER_SYMBOLS_H_
#define TRACE_RECORDER_SYMBOLS_H_

#include <atomic>
#include <cstdint>

#include "trace/module.h"

namespace trace {

// The dynamic loader's own dlsym, which this library stands in front of, too.
void* plainDlsym(void* handle, const char* symbol);

// One function that the recorder forwards to. Constant initialised: calls may come before any
// constructor. Thread: any.
class RealFunction {
 public:
  // `of_library`: the media library is the object that has it.
  constexpr explicit RealFunction(const char* symbol, bool of_library = false)
      : symbol_(symbol), of_library_(of_library) {}

  // The function, looked up at the first call: the next one in the order of the loader, or the one
  // of any other loaded object. Null, after a line on standard error, when there is none.
  void* address() {
    void* const known = address_.load(std::memory_order_acquire);
    return known != nullptr ? known : find();
  }

  // Takes the function that a program has looked up by itself.
  void set(void* address);

  // The object that has it.
  const Module& module() const { return module_; }

 private:
  void* find();

  const char* const symbol_;
  const bool of_library_;
  std::atomic<void*> address_{nullptr};
  Module module_;
};

// Whether the media library has that address, as far as it is known. Its lines of a log are
// recorded, and its calls of its own objects are not.
bool isFromLibrary(const void* address);

// A function of the recorder's, for a program that looks up names by itself.
struct Export {
  const char* symbol;
  void* own;
  RealFunction* real;
};
// Constant initialised; null is the end.
extern const Export* const kExports[];

}  // namespace trace

#endif  // TRACE_RECORDER_SYMBOLS_H_
