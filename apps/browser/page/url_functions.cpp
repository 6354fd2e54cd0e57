#include "apps/browser/page/url_functions.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/browser/page/url_media.h"

namespace browser {
namespace {

// "0 12.5"; empty for no range.
std::string rangeText(const std::vector<double>& ends) {
  return ends.empty() ? "" : std::to_string(ends[0]) + " " + std::to_string(ends[1]);
}

vexa::VexaTrackType trackType(const Arguments& call) {
  return static_cast<vexa::VexaTrackType>(call.integer(1));
}

struct OperationRow {
  const char* name;
  std::function<Value(UrlMedia&, const Arguments&)> operation;
};

// An operation without a result.
template <class Act>
std::function<Value(UrlMedia&, const Arguments&)> act(Act operation) {
  return [operation](UrlMedia& media, const Arguments& call) -> Value {
    operation(media, call);
    return {};
  };
}

const std::vector<OperationRow>& operations() {
  static const std::vector<OperationRow> rows = {
      {"urlOpen", act([](UrlMedia& media, const Arguments& call) { media.open(call.text(1)); })},
      {"urlPlay", act([](UrlMedia& media, const Arguments&) { media.play(); })},
      {"urlPause", act([](UrlMedia& media, const Arguments&) { media.pause(); })},
      {"urlSeek", act([](UrlMedia& media, const Arguments& call) { media.seek(call.number(1)); })},
      {"urlSetRate",
       act([](UrlMedia& media, const Arguments& call) { media.setRate(call.number(1)); })},
      {"urlSetVolume",
       act([](UrlMedia& media, const Arguments& call) { media.setVolume(call.integer(1)); })},
      {"urlSetWindow", act([](UrlMedia& media, const Arguments& call) {
         media.setWindow({call.integer(1), call.integer(2), call.integer(3), call.integer(4)});
       })},
      {"urlSelect", act([](UrlMedia& media, const Arguments& call) {
         media.select(trackType(call), call.integer(2), call.flag(3));
       })},
      {"urlPosition", [](UrlMedia& media, const Arguments&) -> Value { return media.position(); }},
      {"urlBuffered",
       [](UrlMedia& media, const Arguments&) -> Value { return rangeText(media.buffered()); }},
      {"urlSeekable",
       [](UrlMedia& media, const Arguments&) -> Value { return rangeText(media.seekable()); }},
      {"urlTracks",
       [](UrlMedia& media, const Arguments& call) -> Value {
         return media.tracks(trackType(call));
       }},
  };
  return rows;
}

}  // namespace

void addUrlFunctions(DocumentRoom* room, NativeTable* table) {
  table->push_back({"urlCreate", [room](const Arguments&) -> Value {
                      const int id = DocumentRoom::nextId();
                      room->add(id, std::make_unique<UrlMedia>(room, id));
                      return static_cast<double>(id);
                    }});
  for (const OperationRow& row : operations()) {
    table->push_back({row.name, [room, &row](const Arguments& call) -> Value {
                        auto* media = room->find<UrlMedia>(call.integer(0));
                        return media == nullptr ? Value{} : row.operation(*media, call);
                      }});
  }
}

}  // namespace browser
