#include "apps/browser/page/drm_functions.h"

#include <memory>

#include "apps/browser/page/page_drm_agent.h"

namespace browser {

void addDrmFunctions(DocumentRoom* room, NativeTable* table) {
  PageDrmAgent* const agent = room->drm();
  table->push_back({"drmCreate", [room](const Arguments&) -> Value {
                      const int id = DocumentRoom::nextId();
                      room->add(id, std::make_unique<DrmObject>(room, id));
                      return static_cast<double>(id);
                    }});
  table->push_back({"drmSend", [room, agent](const Arguments& call) -> Value {
                      const int id = call.integer(0);
                      if (room->find<DrmObject>(id) == nullptr) {
                        return {};
                      }
                      return agent->send(room, id, call.text(1), call.text(2), call.text(3));
                    }});
  table->push_back({"drmReady", [agent](const Arguments&) -> Value { return agent->isReady(); }});
}

}  // namespace browser
