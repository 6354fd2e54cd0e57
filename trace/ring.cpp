#include "trace/ring.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace trace {
namespace {

constexpr std::size_t kThreadCapacity = 1024;
constexpr std::size_t kAddressCapacity = 4096;  // a power of two
constexpr std::size_t kProbes = 16;
constexpr std::size_t kPage = 4096;
constexpr std::size_t kStride = 1 << 20;

// A record's head: its length, the time since the one before, thread and number.
constexpr std::size_t kMaxHead = 4 * kMaxVariable;

constexpr std::size_t kAddressTable = header::kSize + kThreadCapacity * kThreadEntry;

std::size_t roundUp(std::size_t value) { return (value + kPage - 1) / kPage * kPage; }

uint64_t nanoseconds(clockid_t clock) {
  timespec now = {};
  clock_gettime(clock, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000U + static_cast<uint64_t>(now.tv_nsec);
}

// A place where readers of the mapping find a whole value or the one before it.
template <typename T>
void publish(uint8_t* to, T value) {
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "sizes are published as they lie in memory"
#endif
  __atomic_store_n(reinterpret_cast<T*>(to), value, __ATOMIC_RELEASE);
}

}  // namespace

std::unique_ptr<Ring> Ring::create(const std::string& path, const Settings& settings) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    return nullptr;
  }
  const std::size_t first = roundUp(kAddressTable + kAddressCapacity * kAddressEntry);
  const std::size_t chunks = std::max<std::size_t>(settings.limit / kStride, 2);
  const std::size_t size = first + chunks * kStride;
  int error = posix_fallocate(fd, 0, static_cast<off_t>(first));
  void* map = MAP_FAILED;
  if (error == 0) {
    // The file grows by chunks; what is mapped after its end is not touched before.
    map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    error = map == MAP_FAILED ? errno : 0;
  }
  if (error != 0) {
    close(fd);
    unlink(path.c_str());
    errno = error;
    return nullptr;
  }
  return std::unique_ptr<Ring>(new Ring(static_cast<uint8_t*>(map), size, fd, settings));
}

Ring::Ring(uint8_t* map, std::size_t size, int fd, const Settings& settings)
    : map_(map),
      size_(size),
      fd_(fd),
      first_chunk_(roundUp(kAddressTable + kAddressCapacity * kAddressEntry)),
      chunks_((size - first_chunk_) / kStride) {
  store<uint32_t>(map_ + header::kVersionAt, kVersion);
  store(map_ + header::kFirstChunkAt, static_cast<uint32_t>(first_chunk_));
  store(map_ + header::kStrideAt, static_cast<uint32_t>(kStride));
  store<uint32_t>(map_ + header::kPointerBitsAt, 8 * sizeof(void*));
  store(map_ + header::kProcessAt, static_cast<uint32_t>(getpid()));
  store(map_ + header::kFlagsAt, settings.flags);
  store(map_ + header::kWallClockAt, nanoseconds(CLOCK_REALTIME));
  store(map_ + header::kStartAt, nanoseconds(CLOCK_MONOTONIC));
  store(map_ + header::kThreadsAt, static_cast<uint32_t>(kThreadCapacity));
  store(map_ + header::kAddressesAt, static_cast<uint32_t>(kAddressCapacity));
  const char* const name = program_invocation_short_name;
  memcpy(map_ + header::kProgramAt, name, strnlen(name, header::kProgramSize - 1));
  memcpy(map_, kMagic, sizeof(kMagic));  // last: a header without it is not complete
}

Ring::~Ring() {
  munmap(map_, size_);
  close(fd_);
}

uint8_t* Ring::chunkAt(std::size_t place) const { return map_ + first_chunk_ + place * kStride; }

uint32_t Ring::addThread() {
  // Whoever comes late shares the last number.
  const uint32_t number = std::min<uint32_t>(threads_.fetch_add(1), kThreadCapacity - 1);
  uint8_t* const entry = map_ + header::kSize + number * kThreadEntry;
  char name[kThreadName] = {};
  prctl(PR_GET_NAME, name);
  memcpy(entry + 4, name, sizeof(name));
  publish(entry, static_cast<uint32_t>(syscall(SYS_gettid)));
  return number;
}

// The place is that of a hash table: it stays the address's own as long as the file lives.
int64_t Ring::placeOf(uint64_t address) {
  const auto home = static_cast<std::size_t>((address >> 4) * 0x9E3779B97F4A7C15U >> 40);
  for (std::size_t i = 0; i < kProbes; ++i) {
    const std::size_t place = (home + i) % kAddressCapacity;
    uint8_t* const entry = map_ + kAddressTable + place * kAddressEntry;
    auto* const low = reinterpret_cast<uint32_t*>(entry + 4);
    auto* const high = reinterpret_cast<uint32_t*>(entry + 8);
    auto* const state = reinterpret_cast<uint32_t*>(entry);
    uint32_t seen = __atomic_load_n(state, __ATOMIC_ACQUIRE);
    if (seen == 0) {
      const std::lock_guard<std::mutex> lock(mutex_);
      seen = __atomic_load_n(state, __ATOMIC_ACQUIRE);
      if (seen == 0) {
        *low = static_cast<uint32_t>(address);
        *high = static_cast<uint32_t>(address >> 32);
        seen = static_cast<uint32_t>(place + 1);
        __atomic_store_n(state, seen, __ATOMIC_RELEASE);
      }
    }
    if ((uint64_t{*high} << 32 | *low) == address) {
      return static_cast<int64_t>(place);
    }
  }
  return -1;
}

bool Ring::nextChunk(uint64_t now) {
  std::size_t place = sequence_ == 0 ? 0 : (place_ + 1) % chunks_;
  if (sequence_ == place && place < chunks_) {  // not used before
    const auto at = static_cast<off_t>(first_chunk_ + place * kStride);
    if (posix_fallocate(fd_, at, static_cast<off_t>(kStride)) != 0) {
      chunks_ = place;  // the file system is full: the ring is what it has got so far
      if (chunks_ < 2) {
        chunk_ = nullptr;
        return false;
      }
      place = 0;
    }
  }
  chunk_ = chunkAt(place);
  publish<uint32_t>(chunk_ + chunk::kSizeAt, 0);
  store(chunk_ + chunk::kSequenceAt, ++sequence_);
  store(chunk_ + chunk::kTimeAt, now);
  store(chunk_ + chunk::kMagicAt, kChunkMagic);
  place_ = place;
  used_ = 0;
  last_time_ = now;
  return true;
}

void Ring::append(uint32_t thread, std::size_t point, Phase phase, const Encoder& values) {
  const std::size_t size = values.size();
  if (chunk::kSize + kMaxHead + size > kStride) {
    return;  // kMaxBytes keeps records far below that
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  const uint64_t now = nanoseconds(CLOCK_MONOTONIC);
  const bool fits = chunk_ != nullptr && chunk::kSize + used_ + kMaxHead + size <= kStride;
  if (!fits && ((sequence_ != 0 && chunk_ == nullptr) || !nextChunk(now))) {
    return;
  }
  uint8_t head[kMaxHead];
  std::size_t n = storeVariable(head, now - last_time_);
  n += storeVariable(head + n, thread);
  n += storeVariable(head + n, point << 2 | static_cast<unsigned>(phase));
  uint8_t* to = chunk_ + chunk::kSize + used_;
  const std::size_t length = storeVariable(to, n + size);
  memcpy(to + length, head, n);
  memcpy(to + length + n, values.data(), size);
  used_ += length + n + size;
  last_time_ = now;
  publish(chunk_ + chunk::kSizeAt, static_cast<uint32_t>(used_));
}

}  // namespace trace
