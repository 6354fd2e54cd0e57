#include "trace/recorder/recorder.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace trace {
namespace {

std::mutex open_mutex;
std::atomic<Recorder*> current{nullptr};
std::atomic<bool> is_open{false};  // or can't be
std::atomic<uint32_t> generation{1};

// What a thread is called in the file of this generation.
struct ThreadNumber {
  uint32_t generation;
  uint32_t number;
};
thread_local ThreadNumber thread_number = {0, 0};

std::string variable(const char* name) {
  const char* const value = getenv(name);
  return value != nullptr ? value : "";
}

// The file of VEXA_TRACE_FILE, with "%p" as the process's number; otherwise one in memory, for
// nothing may wait for a disk.
std::string filePath() {
  std::string path = variable("VEXA_TRACE_FILE");
  if (path.empty()) {
    path = access("/dev/shm", W_OK) == 0 ? "/dev/shm/vexa-%p.trace" : "/tmp/vexa-%p.trace";
  }
  const std::size_t at = path.find("%p");
  if (at != std::string::npos) {
    path.replace(at, 2, std::to_string(getpid()));
  }
  return path;
}

// Unit: megabytes, or as "K", "M" or "G" after the number says.
std::size_t limitOf(const std::string& text, std::size_t otherwise) {
  char* end = nullptr;
  const unsigned long long number = strtoull(text.c_str(), &end, 10);
  const char* const units = "KMG";
  const char* const unit = *end != '\0' ? strchr(units, *end) : units + 1;
  if (end == text.c_str() || unit == nullptr) {
    return otherwise;
  }
  constexpr unsigned long long kMost = 1024ULL << 20;
  const auto shift = static_cast<unsigned>(10 * (unit - units + 1));
  return static_cast<std::size_t>(std::min(number > kMost ? kMost : number << shift, kMost));
}

}  // namespace

Recorder* Recorder::get() {
  if (is_open.load(std::memory_order_acquire)) {
    return current.load(std::memory_order_relaxed);
  }
  return open();
}

Recorder* Recorder::open() {
  const std::lock_guard<std::mutex> lock(open_mutex);
  if (is_open.load(std::memory_order_relaxed)) {
    return current.load(std::memory_order_relaxed);
  }
  static const int registered =
      pthread_atfork(&Recorder::lockForFork, &Recorder::unlockInParent, &Recorder::forgetInChild);
  static_cast<void>(registered);
  Policy policy;
  policy.frames = variable("VEXA_TRACE_FRAMES") == "1";
  if (!SecretsKept::parse(variable("VEXA_TRACE_SECRETS"), &policy.kept)) {
    fprintf(stderr, "vexa-trace: VEXA_TRACE_SECRETS has an unknown name\n");
  }
  Ring::Settings settings;
  settings.limit = limitOf(variable("VEXA_TRACE_LIMIT"), settings.limit);
  settings.flags = (policy.frames ? kFramesKept : 0) | (policy.kept.any() ? kSecretsKept : 0);
  std::string path = filePath();
  std::unique_ptr<Ring> ring = Ring::create(path, settings);
  if (ring == nullptr && errno == EEXIST) {  // another process of the same browser
    path += "." + std::to_string(getpid());
    ring = Ring::create(path, settings);
  }
  if (ring != nullptr) {
    current.store(new Recorder(std::move(ring), policy), std::memory_order_relaxed);
  } else {
    fprintf(stderr, "vexa-trace: cannot record into %s: %s\n", path.c_str(), strerror(errno));
  }
  is_open.store(true, std::memory_order_release);
  return current.load(std::memory_order_relaxed);
}

void Recorder::append(std::size_t point, Phase phase, const Encoder& values) {
  ThreadNumber& own = thread_number;
  const uint32_t now = generation.load(std::memory_order_relaxed);
  if (own.generation != now) {
    own = {now, ring_->addThread()};
  }
  ring_->append(own.number, point, phase, values);
}

void Recorder::lockForFork() {
  open_mutex.lock();
  if (Recorder* const recorder = current.load(std::memory_order_relaxed)) {
    recorder->ring_->lock();
  }
}

void Recorder::unlockInParent() {
  if (Recorder* const recorder = current.load(std::memory_order_relaxed)) {
    recorder->ring_->unlock();
  }
  open_mutex.unlock();
}

// The file is the parent's.
void Recorder::forgetInChild() {
  if (Recorder* const recorder = current.load(std::memory_order_relaxed)) {
    recorder->ring_->unlock();
    current.store(nullptr, std::memory_order_relaxed);
    delete recorder;
  }
  generation.fetch_add(1, std::memory_order_relaxed);
  is_open.store(false, std::memory_order_relaxed);
  open_mutex.unlock();
}

}  // namespace trace
