// The file that a process records into: a ring of chunks, mapped into memory.
#ifndef TRACE_RING_H_
#define TRACE_RING_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "trace/encoder.h"
#include "trace/format.h"

namespace trace {

// A record is there when its chunk's size counts it: the size is stored last, so that a process
// that is killed at any moment leaves whole records only. The kernel keeps the mapped bytes.
//
// Chunks are taken from the file system one at a time. When the limit is reached, or the file
// system is full, the oldest chunk is written over.
//
// Thread: any, for every operation.
class Ring final : public Addresses {
 public:
  struct Settings {
    std::size_t limit = 64 << 20;  // Unit: bytes. At least two chunks are had.
    uint32_t flags = 0;            // kFramesKept, kSecretsKept
  };

  // Creates the file; it must not exist. Null, with the reason in `errno`, when that fails.
  static std::unique_ptr<Ring> create(const std::string& path, const Settings& settings);
  ~Ring();
  Ring(const Ring&) = delete;
  Ring& operator=(const Ring&) = delete;

  // Enters the calling thread and returns its number.
  uint32_t addThread();

  // Adds a record, with the time of this moment: records lie in the order of their times.
  void append(uint32_t thread, std::size_t point, Phase phase, const Encoder& values);

  int64_t placeOf(uint64_t address) override;

  // Around a fork: the child must not meet a lock that another thread holds.
  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }

 private:
  Ring(uint8_t* map, std::size_t size, int fd, const Settings& settings);

  bool nextChunk(uint64_t now);
  uint8_t* chunkAt(std::size_t place) const;

  uint8_t* const map_;
  const std::size_t size_;
  const int fd_;
  const std::size_t first_chunk_;

  std::atomic<uint32_t> threads_{0};

  std::mutex mutex_;          // guards what follows
  std::size_t chunks_;        // that the ring may have
  std::size_t place_ = 0;     // of the current chunk
  uint64_t sequence_ = 0;     // chunks begun so far
  uint64_t last_time_ = 0;    // Unit: nanoseconds, as the clock counts.
  uint8_t* chunk_ = nullptr;  // the current chunk; null: none can be had
  std::size_t used_ = 0;      // bytes of records in it
};

}  // namespace trace

#endif  // TRACE_RING_H_
