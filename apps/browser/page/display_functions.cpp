#include "apps/browser/page/display_functions.h"

#include <cstring>
#include <memory>

#include "apps/browser/page/tuner_picture.h"

namespace browser {

void addDisplayFunctions(DocumentRoom* room, NativeTable* table) {
  DisplayPath* const path = room->display();
  const auto serial = std::make_shared<unsigned int>(0);  // of the document's pixels
  table->push_back({"readPlane", [path, serial](const Arguments& call) -> Value {
                      const Bytes pixels = call.bytes(0);
                      const Bytes rect = call.bytes(1);
                      VexaRect changed{};
                      if (pixels.size != size_t{4} * kTunerWidth * kTunerHeight ||
                          rect.size != sizeof changed ||
                          path->read(pixels.data, serial.get(), &changed) != 0) {
                        return false;
                      }
                      std::memcpy(rect.data, &changed, sizeof changed);
                      return true;
                    }});
  table->push_back(
      {"showsTuner", [path](const Arguments&) -> Value { return path->showsTuner(); }});
  table->push_back(
      {"requestTuner", [path](const Arguments&) -> Value { return path->requestTuner(); }});
  table->push_back({"presentTuner", [path](const Arguments& call) -> Value {
                      path->presentTuner(call.flag(0));
                      return {};
                    }});
  table->push_back({"tunedChannel", [path](const Arguments&) -> Value {
                      return static_cast<double>(path->tunedChannel());
                    }});
  table->push_back({"placeTuner", [path](const Arguments& call) -> Value {
                      path->placeTuner(
                          {call.integer(0), call.integer(1), call.integer(2), call.integer(3)},
                          call.integer(4));
                      return {};
                    }});
}

}  // namespace browser
