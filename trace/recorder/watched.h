// An object of the browser's, which may be gone when it is called.
#ifndef TRACE_RECORDER_WATCHED_H_
#define TRACE_RECORDER_WATCHED_H_

#include <atomic>

namespace trace {

// The object begins with the pointer to its virtual table. Once its memory has been given back,
// that place holds something else or cannot be read. Memory that keeps the pointer cannot be told
// from a living object. Thread: any.
class Watched {
 public:
  // The object must live.
  explicit Watched(const void* object);

  // The object, or another one at the same address, lives now.
  void renew();

  // Whether what lies there may be an object. Any table of a loaded module will do: a constructor
  // may register the object before those of its derived classes have set theirs.
  bool isThere();

 private:
  const void* const object_;
  std::atomic<const void*> table_;  // the latest one that was right
};

}  // namespace trace

#endif  // TRACE_RECORDER_WATCHED_H_
