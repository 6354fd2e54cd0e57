// Objects of the library whose virtual tables lead through the recorder.
//
// Such an object stays where it is and what it is: the browser finds the same address, the same
// type information and the same slots. Only the table is a copy with the recorder's functions in
// it; each finds its original in front of the copy.
#ifndef TRACE_RECORDER_REDIRECT_H_
#define TRACE_RECORDER_REDIRECT_H_

#include <cstddef>

#include "trace/recorder/recorder.h"
#include "trace/recorder/symbols.h"

namespace trace {

using Slot = void (*)();

// Of every table at least this many slots are copied, those that a newer library has added too.
inline constexpr std::size_t kMaxSlots = 96;

struct Redirected {
  const Slot* original;
  const void* before[2];  // offset to the top, type information
  Slot slots[kMaxSlots];
};

// Leads `object` through `hooks`; a null one leaves its slot alone. Does nothing to an object that
// is led already.
void redirect(void* object, const Slot* hooks, std::size_t count);

// The function that stands in the slot without the recorder.
inline Slot originalOf(const void* object, std::size_t slot) {
  const char* const slots = *static_cast<const char* const*>(object);
  const auto* const table =
      reinterpret_cast<const Redirected*>(slots - offsetof(Redirected, slots));
  return table->original[slot];
}

// The hook of one slot, its types read from the member's pointer. A member function takes its
// object as a function takes its first argument.
template <std::size_t kPoint, std::size_t kSlot, auto kMember>
struct SlotHook;

template <std::size_t kPoint, std::size_t kSlot, typename Object, typename Result,
          typename... Arguments, Result (Object::*kMember)(Arguments...)>
struct SlotHook<kPoint, kSlot, kMember> {
  using Function = Result(Object*, Arguments...);

  static Result call(Object* object, Arguments... arguments) {
    auto* const original = reinterpret_cast<Function*>(originalOf(object, kSlot));
    // The library asks its own agent at every load, through the same table.
    if (isFromLibrary(__builtin_return_address(0))) {
      return original(object, static_cast<Arguments>(arguments)...);
    }
    return traced<kPoint>(
        [&]() -> Result { return original(object, static_cast<Arguments>(arguments)...); }, object,
        arguments...);
  }
};

}  // namespace trace

#endif  // TRACE_RECORDER_REDIRECT_H_
