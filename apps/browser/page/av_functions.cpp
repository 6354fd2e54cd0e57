#include "apps/browser/page/av_functions.h"

#include <json/json.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "apps/browser/page/av_control.h"

namespace browser {
namespace {

using Operation = Value (*)(AvControl&, const Arguments&);

Value orUndefined(const std::optional<double>& number) { return number ? Value{*number} : Value{}; }

// [{"url": ..., "language": ..., "label": ...}, ...]
std::vector<SubtitleFile> subtitleFiles(const std::string& json) {
  Json::Value list;
  std::istringstream(json) >> list;
  std::vector<SubtitleFile> files;
  for (const Json::Value& file : list) {
    files.push_back(
        {file["url"].asString(), file["language"].asString(), file["label"].asString()});
  }
  return files;
}

vexa::VexaTrackType trackType(const Arguments& call, size_t index) {
  return static_cast<vexa::VexaTrackType>(call.integer(index));
}

struct OperationRow {
  const char* name;
  Operation operation;
};

const OperationRow kOperations[] = {
    {"avSetUrl",
     [](AvControl& av, const Arguments& call) -> Value {
       av.setUrl(call.text(1));
       return {};
     }},
    {"avUrl", [](AvControl& av, const Arguments&) -> Value { return av.url(); }},
    {"avSetOptions",
     [](AvControl& av, const Arguments& call) -> Value {
       av.setOptions({call.integer(1), subtitleFiles(call.text(2))});
       return {};
     }},
    {"avPlay",
     [](AvControl& av, const Arguments& call) -> Value { return av.play(call.number(1)); }},
    {"avStop", [](AvControl& av, const Arguments&) -> Value { return av.stop(); }},
    {"avSeek",
     [](AvControl& av, const Arguments& call) -> Value { return av.seek(call.number(1)); }},
    {"avQueue",
     [](AvControl& av, const Arguments& call) -> Value { return av.queue(call.text(1)); }},
    {"avClearQueue",
     [](AvControl& av, const Arguments&) -> Value {
       av.clearQueue();
       return {};
     }},
    {"avSetVolume",
     [](AvControl& av, const Arguments& call) -> Value {
       av.setVolume(call.integer(1), call.flag(2));
       return {};
     }},
    {"avSetWindow",
     [](AvControl& av, const Arguments& call) -> Value {
       av.setWindow({call.integer(1), call.integer(2), call.integer(3), call.integer(4)});
       return {};
     }},
    {"avState",
     [](AvControl& av, const Arguments&) -> Value { return static_cast<double>(av.state()); }},
    {"avError",
     [](AvControl& av, const Arguments&) -> Value {
       return av.error() ? Value{static_cast<double>(*av.error())} : Value{};
     }},
    {"avSpeed", [](AvControl& av, const Arguments&) -> Value { return av.speed(); }},
    {"avPosition", [](AvControl& av, const Arguments&) -> Value { return av.position(); }},
    {"avDuration",
     [](AvControl& av, const Arguments&) -> Value { return orUndefined(av.duration()); }},
    {"avComponents",
     [](AvControl& av, const Arguments& call) -> Value {
       return av.components(trackType(call, 1));
     }},
    {"avSelect",
     [](AvControl& av, const Arguments& call) -> Value {
       return av.select(trackType(call, 1), call.integer(2));
     }},
    {"avUnselect",
     [](AvControl& av, const Arguments& call) -> Value {
       return av.unselect(trackType(call, 1), call.integer(2));
     }},
};

}  // namespace

void addAvFunctions(DocumentRoom* room, NativeTable* table) {
  table->push_back({"avCreate", [room](const Arguments&) -> Value {
                      const int id = DocumentRoom::nextId();
                      room->add(id, std::make_unique<AvControl>(room, id));
                      return static_cast<double>(id);
                    }});
  table->push_back({"release", [room](const Arguments& call) -> Value {
                      room->remove(call.integer(0));
                      return {};
                    }});
  for (const OperationRow& row : kOperations) {
    table->push_back({row.name, [room, &row](const Arguments& call) -> Value {
                        auto* av = room->find<AvControl>(call.integer(0));
                        return av == nullptr ? Value{} : row.operation(*av, call);
                      }});
  }
}

}  // namespace browser
