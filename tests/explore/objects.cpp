#include <unordered_map>

#include "tests/explore/sync.h"

namespace explore {

// Found by address: nobody gives such a variable an object. It has a name as long as the run.
Object& objectAt(const void* address) {
  static std::unordered_map<const void*, std::unique_ptr<Object>> objects;
  std::unique_ptr<Object>& object = objects[address];
  if (object == nullptr) {
    object = std::make_unique<Object>();
  }
  return *object;
}

}  // namespace explore
