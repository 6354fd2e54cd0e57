// Handles of one kind of player.
#ifndef PLATFORM_GSTREAMER_BASE_REGISTRY_H_
#define PLATFORM_GSTREAMER_BASE_REGISTRY_H_

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

#include "base/mutex.h"

namespace vexa_gst {

// Maps opaque handles to players. A handle is a number that is never given out twice, so that a
// stale one finds nothing instead of somebody else's player. Thread: any.
template <typename Player>
class Registry {
 public:
  void* add(std::shared_ptr<Player> player) {
    const vexa::MutexLock lock(mutex_);
    void* handle = reinterpret_cast<void*>(next_);
    next_ += kStep;
    players_.emplace(handle, std::move(player));
    return handle;
  }

  std::shared_ptr<Player> find(void* handle) {
    const vexa::MutexLock lock(mutex_);
    auto found = players_.find(handle);
    return found == players_.end() ? nullptr : found->second;
  }

  // The player leaves the map: of two callers at the same time one receives it.
  std::shared_ptr<Player> take(void* handle) {
    const vexa::MutexLock lock(mutex_);
    auto found = players_.find(handle);
    if (found == players_.end()) {
      return nullptr;
    }
    std::shared_ptr<Player> player = std::move(found->second);
    players_.erase(found);
    return player;
  }

 private:
  // Aligned like an address, for readers of logs and for callers that look at pointers.
  static constexpr std::uintptr_t kStep = 16;

  vexa::Mutex mutex_;
  std::uintptr_t next_ VEXA_GUARDED_BY(mutex_) = kStep;
  std::unordered_map<void*, std::shared_ptr<Player>> players_ VEXA_GUARDED_BY(mutex_);
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_BASE_REGISTRY_H_
