// The content keys that licences have brought into this process.
#ifndef PLATFORM_GSTREAMER_DRM_DRM_KEY_STORE_H_
#define PLATFORM_GSTREAMER_DRM_DRM_KEY_STORE_H_

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/mutex.h"

namespace vexa_gst {

// As ISO/IEC 23001-7 writes it: a big-endian UUID.
using KeyId = std::array<uint8_t, 16>;
using ContentKey = std::array<uint8_t, 16>;

struct KeyEntry {
  KeyId id;
  ContentKey key;
};

// Sessions put keys in, decryptors take them out by key id, whichever player they belong to. One
// for the process: the library binds a session to a player at load, which is before the page has
// requested a licence when it waits for the stream's protection data.
//
// Thread: any.
class KeyStore {
 public:
  enum class Wait { kFound, kCancelled, kTimedOut };

  // Never destroyed: streaming threads may outlive the end of `main`.
  static KeyStore& instance();

  // A key of `owner` takes the place of one that it has put in before under the same id.
  void put(const void* owner, const std::vector<KeyEntry>& entries);
  void removeAllOf(const void* owner);

  // Waits for the key `id` until `cancelled` is set and `wake` has been called, or for `limit`.
  Wait await(const KeyId& id, const std::atomic<bool>& cancelled, std::chrono::milliseconds limit,
             ContentKey* key);
  void wake();

 private:
  struct Held {
    const void* owner;
    KeyEntry entry;
  };

  bool find(const KeyId& id, ContentKey* key) const VEXA_REQUIRES(mutex_);

  vexa::Mutex mutex_;
  vexa::ConditionVariable changed_;
  std::vector<Held> keys_ VEXA_GUARDED_BY(mutex_);  // a handful; the latest one of an id counts
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_DRM_DRM_KEY_STORE_H_
