// What the simulated MSE and DRM engines share.
#ifndef PLATFORM_SIM_SIM_OBJECTS_H_
#define PLATFORM_SIM_SIM_OBJECTS_H_

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sim/sim_core.h"

namespace sim {

// The objects behind one kind of handle. Their memory lives until `clear`, so that no new object
// gets the handle of an old one. Looking one up takes no lock.
template <typename Object>
class Registry {
 public:
  // The new object, or null when there is no room; its number counts from 1.
  Object* add() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::atomic<Object*>& slot : living_) {
      if (slot.load(std::memory_order_relaxed) == nullptr) {
        all_.push_back(std::make_unique<Object>(static_cast<int>(all_.size()) + 1));
        slot.store(all_.back().get(), std::memory_order_release);
        return all_.back().get();
      }
    }
    return nullptr;
  }

  // Null for a handle that is null, stale or unknown.
  Object* find(const void* handle) const {
    for (const std::atomic<Object*>& slot : living_) {
      Object* const object = slot.load(std::memory_order_acquire);
      if (object == handle && object != nullptr) {
        return object;
      }
    }
    return nullptr;
  }

  // False: another thread was first.
  bool remove(Object* object) {
    for (std::atomic<Object*>& slot : living_) {
      Object* expected = object;
      if (slot.compare_exchange_strong(expected, nullptr)) {
        return true;
      }
    }
    return false;
  }

  // Whether the handle was ever given out, dead objects included.
  bool knows(const void* handle) const {
    const std::vector<Object*> objects = all();
    return std::find(objects.begin(), objects.end(), handle) != objects.end();
  }

  // In the order of their creation.
  std::vector<Object*> living() const {
    std::vector<Object*> found;
    for (Object* object : all()) {
      if (find(object) != nullptr) {
        found.push_back(object);
      }
    }
    return found;
  }
  std::vector<Object*> all() const {
    std::vector<Object*> found;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::unique_ptr<Object>& object : all_) {
      found.push_back(object.get());
    }
    return found;
  }

  // No other thread may use an object any more. They end with no lock held.
  void clear() {
    std::vector<std::unique_ptr<Object>> ended;
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::atomic<Object*>& slot : living_) {
      slot = nullptr;
    }
    ended.swap(all_);
  }

 private:
  static constexpr std::size_t kMost = 256;
  mutable std::mutex mutex_;  // guards `all_`
  std::vector<std::unique_ptr<Object>> all_;
  std::array<std::atomic<Object*>, kMost> living_{};
};

// One call into the contract, as `Call` of the URL engine: finds the object, collects what is
// wrong, and answers.
template <typename Object>
class ObjectCall {
 public:
  // The transcript shows `function` without `prefix`. `arguments` makes the text of its arguments
  // and is asked only when a line is wanted.
  template <typename Arguments>
  ObjectCall(const Registry<Object>& registry, const char* prefix, const char* function,
             const void* handle, const Arguments& arguments)
      : function_(function), object_(registry.find(handle)), refused_(object_ == nullptr) {
    if (recording()) {
      const std::string who = object_ != nullptr  ? object_->name()
                              : handle == nullptr ? "null"
                                                  : "stale";
      line_ = who + "." + (function + strlen(prefix)) + "(" + arguments() + ")";
    }
  }
  ObjectCall(const ObjectCall&) = delete;
  ObjectCall& operator=(const ObjectCall&) = delete;

  // Null for a null, stale or unknown handle.
  Object* object() const { return object_; }

  // A breach of the contract unless `kept`; the call is refused.
  void require(bool kept, const char* what) {
    if (!kept) {
      refused_ = true;
      violate((line_.empty() ? function_ : line_) + ": " + what);
    }
  }

  // The call is refused unless `possible`; nobody broke the contract.
  void accept(bool possible) { refused_ = refused_ || !possible; }

  // Notes the call and says whether it is to take effect. To be asked once.
  bool granted() {
    refused_ = refused_ || takeFailure(function_);
    if (recording()) {
      note(refused_ ? line_ + " failed" : line_);
    }
    return !refused_;
  }

  // The result; the delay has passed.
  int result() const {
    takeDelay(function_);
    return outcome();
  }
  int outcome() const { return refused_ ? kRefused : kDone; }

  // For calls without any effect in here.
  int answer() { return granted(), result(); }

 private:
  const char* const function_;
  std::string line_;
  Object* const object_;
  bool refused_;
};

inline std::string nothing() { return ""; }

// FNV-1a, for bytes whose contents the transcript shows as a number. Null bytes count as none.
uint32_t checksum(const void* bytes, std::size_t size);

}  // namespace sim

#endif  // PLATFORM_SIM_SIM_OBJECTS_H_
