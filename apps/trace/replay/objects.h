// Which object of the replay stands for which address of the record.
#ifndef APPS_TRACE_REPLAY_OBJECTS_H_
#define APPS_TRACE_REPLAY_OBJECTS_H_

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "trace/reader.h"
#include "trace/schema.h"

namespace trace {

// Thread: any; the caller holds the replay's mutex, or the order of the record keeps calls apart.
class Objects {
 public:
  // The object for a recorded address. One that nothing has made yet is its own number: so the
  // engine's handles are. Null for 0.
  void* actual(Class of, uint64_t recorded);

  // From now on `actual` stands for `recorded`.
  void bind(Class of, uint64_t recorded, const void* actual);

  // Whether the two are the same thing; unknown ones become so.
  bool same(Class of, uint64_t recorded, uint64_t actual);

  // The same for numbers that a player is known by: the low 32 bits of its address.
  bool sameId(int64_t recorded, int64_t actual) const;

  // The same for texts: numbers in hexadecimal that are addresses may differ.
  bool sameText(std::string_view recorded, std::string_view actual);

  // A terminated copy that lives as long as the process, one for equal bytes: a session's id stays
  // at its address.
  const char* keep(std::string_view bytes);

  // A frame's bytes, or bytes of its size where only its checksum was recorded.
  const char* frame(const Value& value);

  // Whether a frame that the library handed on is the recorded one.
  bool sameFrame(const Value& recorded, const Value& actual) const;

 private:
  std::map<std::pair<Class, uint64_t>, uint64_t> actual_;
  std::map<uint64_t, uint64_t> any_;  // without the class, for texts
  std::set<std::string> kept_;
  std::string frame_;
  std::map<std::pair<uint64_t, uint32_t>, uint32_t> checksums_;  // of made frames: of their records
};

}  // namespace trace

#endif  // APPS_TRACE_REPLAY_OBJECTS_H_
