#include "platform/gstreamer/drm/drm_key_store.h"

#include <algorithm>

namespace vexa_gst {

KeyStore& KeyStore::instance() {
  static auto& store = *new KeyStore;
  return store;
}

void KeyStore::put(const void* owner, const std::vector<KeyEntry>& entries) {
  {
    vexa::MutexLock lock(mutex_);
    for (const KeyEntry& entry : entries) {
      keys_.erase(std::remove_if(keys_.begin(), keys_.end(),
                                 [&](const Held& held) {
                                   return held.owner == owner && held.entry.id == entry.id;
                                 }),
                  keys_.end());
      keys_.push_back({owner, entry});
    }
  }
  changed_.notify_all();
}

void KeyStore::removeAllOf(const void* owner) {
  vexa::MutexLock lock(mutex_);
  keys_.erase(std::remove_if(keys_.begin(), keys_.end(),
                             [owner](const Held& held) { return held.owner == owner; }),
              keys_.end());
}

bool KeyStore::find(const KeyId& id, ContentKey* key) const {
  const auto found = std::find_if(keys_.rbegin(), keys_.rend(),
                                  [&id](const Held& held) { return held.entry.id == id; });
  if (found == keys_.rend()) {
    return false;
  }
  *key = found->entry.key;
  return true;
}

KeyStore::Wait KeyStore::await(const KeyId& id, const std::atomic<bool>& cancelled,
                               std::chrono::milliseconds limit, ContentKey* key) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  vexa::MutexLock lock(mutex_);
  for (bool is_in_time = true;; is_in_time = changed_.waitUntil(mutex_, deadline)) {
    if (cancelled) {
      return Wait::kCancelled;
    }
    if (find(id, key)) {
      return Wait::kFound;
    }
    if (!is_in_time) {
      return Wait::kTimedOut;
    }
  }
}

// The empty critical section: a waiter has either not looked yet, or is asleep already.
void KeyStore::wake() {
  { vexa::MutexLock lock(mutex_); }
  changed_.notify_all();
}

}  // namespace vexa_gst
