// Reads a trace into memory.
#ifndef TRACE_READER_H_
#define TRACE_READER_H_

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "trace/format.h"
#include "trace/schema.h"

namespace trace {

// A file that is no trace, a damaged one, or one of another version; the text says which and where.
class TraceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One value of a record. The bytes belong to the trace.
struct Value {
  enum class Type : uint8_t { kNone, kInteger, kReal, kBytes, kDigest, kAddress, kGroup };

  Type type = Type::kNone;
  uint32_t checksum = 0;  // of a digest
  int64_t integer = 0;    // also: the size of a digest, the values of a group
  double real = 0;
  std::string_view bytes;  // as far as they were kept
  uint64_t size = 0;       // of the whole text
  uint64_t address = 0;

  bool isCut() const { return type == Type::kBytes && size > bytes.size(); }
  std::size_t groupSize() const {
    return type == Type::kGroup ? static_cast<std::size_t>(size) : 0;
  }
};

// One record. Those of a call name each other.
struct Event {
  static constexpr uint32_t kNoEvent = UINT32_MAX;

  uint64_t time = 0;  // Unit: nanoseconds since the recording began.
  uint32_t thread = 0;
  uint16_t point = 0;
  Phase phase = Phase::kEnter;
  uint32_t first = 0;           // of its values
  uint32_t count = 0;           // of its values, those inside of groups included
  uint32_t partner = kNoEvent;  // the other record of the call; none: it was cut off
  uint32_t parent = kNoEvent;   // the call that this one was made from, on its thread

  const Point& row() const { return kPoints[point]; }
  Side side() const { return row().side; }
};

struct Thread {
  uint32_t id = 0;  // as the kernel counts
  std::string name;
};

struct Trace {
  // Reads a file. Throws TraceError, and std::bad_alloc for one that does not fit into memory.
  static Trace load(const std::string& path);

  // Reads `bytes`, which the trace keeps.
  static Trace parse(std::string bytes);

  // A file without unused room: the same trace in as few bytes as it has.
  std::string packed() const;

  // The values of an event at their places in the row: an element is where its value begins.
  std::vector<const Value*> valuesOf(const Event& event) const;

  // The values inside of a group.
  std::vector<const Value*> inside(const Value& group) const;

  std::string bytes;  // of the file
  uint32_t pointer_bits = 0;
  uint32_t process = 0;
  uint32_t flags = 0;
  uint64_t wall_clock = 0;  // when the recording began. Unit: nanoseconds since 1970.
  uint64_t start = 0;       // the same by the clock of the records
  std::string program;
  bool begins_late = false;  // the ring has lost the beginning
  std::vector<Thread> threads;
  std::map<uint64_t, uint64_t> addresses;  // by place
  std::vector<Event> events;
  std::vector<Value> values;

 private:
  void readHeader();
  void readChunks();
  void link();

  struct ChunkPlace {
    uint64_t sequence;
    std::size_t at;
    std::size_t size;
  };
  std::vector<ChunkPlace> findChunks() const;
  void readChunk(const ChunkPlace& chunk);

  std::size_t first_chunk_ = 0;
  std::size_t stride_ = 0;
};

}  // namespace trace

#endif  // TRACE_READER_H_
