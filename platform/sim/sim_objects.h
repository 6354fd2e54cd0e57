// The objects of the three simulated engines, and calls that name one.
#ifndef PLATFORM_SIM_SIM_OBJECTS_H_
#define PLATFORM_SIM_SIM_OBJECTS_H_

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "platform/sim/sim_core.h"
#include "platform/sim/sim_dispatcher.h"

namespace sim {

// The objects behind one kind of handle. Their memory lives until `clear`, so that no new object
// gets the handle of an old one. Looking one up takes no lock.
template <typename Object>
class Registry {
 public:
  // The new object, or null when there is no room; its number counts from 1.
  Object* add() {
    vexa::MutexLock lock(mutex_);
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
    vexa::MutexLock lock(mutex_);
    for (const std::unique_ptr<Object>& object : all_) {
      found.push_back(object.get());
    }
    return found;
  }

  // No other thread may use an object any more. They end with no lock held.
  void clear() {
    std::vector<std::unique_ptr<Object>> ended;  // goes after the lock
    vexa::MutexLock lock(mutex_);
    for (std::atomic<Object*>& slot : living_) {
      slot = nullptr;
    }
    ended.swap(all_);
  }

 private:
  static constexpr std::size_t kMost = 256;
  mutable vexa::Mutex mutex_;
  std::vector<std::unique_ptr<Object>> all_ VEXA_GUARDED_BY(mutex_);
  std::array<std::atomic<Object*>, kMost> living_{};
};

// What players of the URL and of the MSE engine have in common.
struct MediaObject {
  MediaObject(const char* prefix, int number) : name_(prefix + std::to_string(number)) {}
  ~MediaObject() { dispatcher->end(); }
  MediaObject(const MediaObject&) = delete;
  MediaObject& operator=(const MediaObject&) = delete;

  const std::string& name() const { return name_; }

  const std::shared_ptr<Dispatcher> dispatcher = std::make_shared<Dispatcher>();
  std::atomic<bool> registered{false};  // its callback record is complete
  std::atomic<bool> busy{false};        // a call from outside a callback is in progress

 private:
  const std::string name_;
};

// One call into the contract: finds the object, collects what is wrong, and gives the result.
template <typename Object>
class ObjectCall {
 public:
  // The transcript shows `function` without `prefix`. `arguments` makes the text of its arguments
  // and is called only when a line is wanted.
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

  // A violation of the contract unless `kept`; the call is refused.
  void require(bool kept, const char* what) {
    if (!kept) {
      refused_ = true;
      violate((line_.empty() ? function_ : line_) + ": " + what);
    }
  }

  // The call is refused unless `possible`; the caller is not at fault.
  void accept(bool possible) { refused_ = refused_ || !possible; }

  // Notes the call and says whether it is to take effect. To be called once.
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

// A call to a player, of which only one at a time may come from outside of its callbacks.
template <typename Object>
class MediaCall : public ObjectCall<Object> {
 public:
  template <typename Arguments>
  MediaCall(const Registry<Object>& registry, const char* prefix, const char* function,
            const void* handle, const Arguments& arguments)
      : ObjectCall<Object>(registry, prefix, function, handle, arguments) {
    Object* const player = this->object();
    if (player == nullptr) {
      // A callback in progress may still call while the end of its player waits for it.
      this->require(handle == nullptr || isEnding(registry, handle), "stale or unknown handle");
    } else if (!player->dispatcher->isInsideCallback()) {
      is_busy_ = !player->busy.exchange(true, std::memory_order_relaxed);
      this->require(is_busy_, "overlaps another call for the same player");
    }
  }
  ~MediaCall() {
    if (is_busy_) {
      this->object()->busy.store(false, std::memory_order_relaxed);
    }
  }

  // As all but creation, registration and end need.
  void requireRecord() {
    this->require(
        this->object() == nullptr || this->object()->registered.load(std::memory_order_relaxed),
        "before register_callback");
  }

 private:
  static bool isEnding(const Registry<Object>& registry, const void* handle) {
    return registry.knows(handle) &&
           static_cast<const Object*>(handle)->dispatcher->isInsideCallback();
  }

  bool is_busy_ = false;
};

inline std::string nothing() { return ""; }

}  // namespace sim

#endif  // PLATFORM_SIM_SIM_OBJECTS_H_
