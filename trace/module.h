// Which loaded object an address belongs to.
#ifndef TRACE_MODULE_H_
#define TRACE_MODULE_H_

#include <cstdint>

namespace trace {

// The addresses of a loaded object's code and data; empty: of none.
struct Module {
  uintptr_t begin = 0;
  uintptr_t end = 0;
  bool holds(const void* address) const {
    const auto place = reinterpret_cast<uintptr_t>(address);
    return place >= begin && place < end;
  }
};

// The object that `address` lies in.
Module moduleOf(const void* address);

}  // namespace trace

#endif  // TRACE_MODULE_H_
