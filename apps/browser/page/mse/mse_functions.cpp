#include "apps/browser/page/mse/mse_functions.h"

#include <json/json.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "apps/browser/page/mse/presentation.h"
#include "apps/browser/page/page_player.h"

namespace browser {
namespace {

constexpr auto kMsePlayer = static_cast<vexa::VexaLoadType>(1);

// What mseAppend returns.
constexpr int kIsBroken = 1;
constexpr int kHasInit = 2;

// A player of the library, what feeds it, and the SourceBuffers of a page by their ids. Without a
// player it goes on keeping buffers, for a media element that the page has put aside.
class MseObject final : public PageObject {
 public:
  MseObject(DocumentRoom* room, int id) : room_(room), id_(id) { makePlayer(); }

  void end() override {
    has_come_to_end_ = true;
    suspend();
    buffers_.clear();
  }

  bool hasComeToEnd() const { return has_come_to_end_; }

  // Both null without a player.
  mse::Presentation* presentation() { return presentation_.get(); }
  vexa::IMediaPlayer* player() { return player_ == nullptr ? nullptr : &**player_; }

  void suspend() {
    presentation_.reset();
    player_.reset();
  }

  // Unit: seconds of the page.
  void resume(double position) {
    if (presentation_ == nullptr) {
      makePlayer();
      for (const auto& [id, buffer] : buffers_) {
        presentation_->add(buffer.get());
      }
      presentation_->setEnded(has_ended_);
      presentation_->seek(position);
    }
  }

  // The page has marked the end of the stream, or has taken the mark back.
  void setEnded(bool has_ended) {
    has_ended_ = has_ended;
    if (presentation_ != nullptr) {
      presentation_->setEnded(has_ended);
    }
  }

  mse::SourceBuffer* find(int buffer) {
    const auto found = buffers_.find(buffer);
    return found == buffers_.end() ? nullptr : found->second.get();
  }

  int addBuffer(const mse::SegmentType& type) {
    auto& buffer = buffers_[++last_buffer_];
    buffer = std::make_unique<mse::SourceBuffer>(type);
    if (presentation_ != nullptr) {
      presentation_->add(buffer.get());
    }
    return last_buffer_;
  }

  void dropBuffer(int id) {
    if (const mse::SourceBuffer* const buffer = find(id)) {
      if (presentation_ != nullptr) {
        presentation_->drop(buffer);
      }
      buffers_.erase(id);
    }
  }

 private:
  void makePlayer() {
    room_->beforeLoad();
    const auto receiver = [room = room_, id = id_](const PlayerEvent& event) {
      if (event.kind == PlayerEvent::Kind::kComplete) {
        room->emit(id, "complete");
      }
    };
    player_ = std::make_unique<PagePlayer>(room_, id_, kMsePlayer, receiver);
    presentation_ = std::make_unique<mse::Presentation>(&**player_);
  }

  DocumentRoom* const room_;
  const int id_;
  std::unique_ptr<PagePlayer> player_;
  std::map<int, std::unique_ptr<mse::SourceBuffer>> buffers_;
  std::unique_ptr<mse::Presentation> presentation_;
  int last_buffer_ = 0;
  bool has_ended_ = false;
  bool has_come_to_end_ = false;  // of its life
};

mse::SegmentType typeOf(const Arguments& call, size_t first) {
  return {static_cast<mse::Container>(std::clamp(call.integer(first), 0, 3)), call.flag(first + 1),
          call.flag(first + 2)};
}

Json::Value toJson(const mse::SourceBuffer& buffer, bool has_ended) {
  Json::Value state;
  state["buffered"] = Json::arrayValue;
  for (const mse::TimeRange& range : buffer.buffered(has_ended)) {
    state["buffered"].append(range.start);
    state["buffered"].append(range.end);
  }
  state["offset"] = buffer.timestampOffset();
  state["highestStart"] = buffer.highestStart();
  state["highestEnd"] = buffer.highestEnd();
  state["duration"] = buffer.duration();
  state["tracks"] = Json::arrayValue;
  for (const mse::SourceBuffer::Track& track : buffer.tracks()) {
    const mse::StreamDescription& is = *track.info.description;
    Json::Value row;
    row["id"] = track.info.id;
    row["kind"] = static_cast<int>(mse::indexOf(is.kind));
    row["language"] = track.info.language;
    row["codec"] = is.name;
    row["width"] = is.width;
    row["height"] = is.height;
    state["tracks"].append(row);
  }
  return state;
}

std::string written(const Json::Value& value) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json::writeString(writer, value);
}

struct BufferRow {
  const char* name;
  Value (*call)(mse::SourceBuffer* buffer, const Arguments& call);
};

constexpr BufferRow kBufferRows[] = {
    {"mseChangeType",
     [](mse::SourceBuffer* buffer, const Arguments& call) -> Value {
       buffer->changeType(typeOf(call, 2));
       return {};
     }},
    {"mseAppend",
     [](mse::SourceBuffer* buffer, const Arguments& call) -> Value {
       const Bytes bytes = call.bytes(2);
       const mse::SourceBuffer::Outcome outcome = buffer->append(bytes.data, bytes.size);
       return static_cast<double>((outcome.is_broken ? kIsBroken : 0) |
                                  (outcome.has_init ? kHasInit : 0));
     }},
    {"mseReset",
     [](mse::SourceBuffer* buffer, const Arguments& /*call*/) -> Value {
       buffer->resetParser();
       return {};
     }},
    {"mseIsParsing",
     [](mse::SourceBuffer* buffer, const Arguments& /*call*/) -> Value {
       return buffer->isParsingMedia();
     }},
    {"mseSetMode",
     [](mse::SourceBuffer* buffer, const Arguments& call) -> Value {
       buffer->setMode(call.flag(2));
       return {};
     }},
    {"mseSetOffset",
     [](mse::SourceBuffer* buffer, const Arguments& call) -> Value {
       buffer->setTimestampOffset(call.number(2));
       return {};
     }},
    {"mseSetWindow",
     [](mse::SourceBuffer* buffer, const Arguments& call) -> Value {
       buffer->setAppendWindow(call.number(2), call.number(3));
       return {};
     }},
    {"mseRemove",
     [](mse::SourceBuffer* buffer, const Arguments& call) -> Value {
       buffer->remove(call.number(2), call.number(3));
       return {};
     }},
    {"mseMakeRoom",
     [](mse::SourceBuffer* buffer, const Arguments& call) -> Value {
       return buffer->makeRoom(static_cast<size_t>(call.integer(2)), call.number(3));
     }},
    {"mseState",
     [](mse::SourceBuffer* buffer, const Arguments& call) -> Value {
       return written(toJson(*buffer, call.flag(2)));
     }},
};

struct ObjectRow {
  const char* name;
  Value (*call)(MseObject* object, const Arguments& call);
};

constexpr ObjectRow kObjectRows[] = {
    {"mseAddBuffer",
     [](MseObject* object, const Arguments& call) -> Value {
       return static_cast<double>(object->addBuffer(typeOf(call, 1)));
     }},
    {"mseDropBuffer",
     [](MseObject* object, const Arguments& call) -> Value {
       object->dropBuffer(call.integer(1));
       return {};
     }},
    {"mseEnd",
     [](MseObject* object, const Arguments& call) -> Value {
       object->setEnded(call.flag(1));
       return {};
     }},
    {"mseSuspend",
     [](MseObject* object, const Arguments& /*call*/) -> Value {
       object->suspend();
       return {};
     }},
    {"mseResume",
     [](MseObject* object, const Arguments& call) -> Value {
       object->resume(call.number(1));
       return {};
     }},
};

// Without a player they do nothing and return undefined.
constexpr ObjectRow kPresentationRows[] = {
    {"mseFeed",
     [](MseObject* object, const Arguments& /*call*/) -> Value {
       object->presentation()->feed();
       return {};
     }},
    {"mseSeek",
     [](MseObject* object, const Arguments& call) -> Value {
       return object->presentation()->seek(call.number(1)) == 0;
     }},
    {"msePlay",
     [](MseObject* object, const Arguments& call) -> Value {
       object->presentation()->setPlaying(call.flag(1));
       return {};
     }},
    {"msePosition",
     [](MseObject* object, const Arguments& /*call*/) -> Value {
       return object->presentation()->position();
     }},
    {"msePlayableEnd",
     [](MseObject* object, const Arguments& call) -> Value {
       return object->presentation()->playableEnd(call.number(1));
     }},
    {"mseVideoSize",  // the width times 65536, and the height; undefined where there is no video
     [](MseObject* object, const Arguments& call) -> Value {
       const mse::DescriptionPtr video = object->presentation()->videoAt(call.number(1));
       return video == nullptr ? Value{} : Value{video->width * 65536.0 + video->height};
     }},
    {"mseHasFailed",
     [](MseObject* object, const Arguments& /*call*/) -> Value {
       return object->presentation()->hasFailed();
     }},
    {"mseSetVolume",
     [](MseObject* object, const Arguments& call) -> Value {
       object->player()->attachMSEDataSink()->setAudioVolume(call.integer(1));
       return {};
     }},
    {"mseSetRect",
     [](MseObject* object, const Arguments& call) -> Value {
       object->player()->setVideoWindow(
           {call.integer(1), call.integer(2), call.integer(3), call.integer(4)}, false);
       return {};
     }},
    {"mseStatistics",
     [](MseObject* object, const Arguments& /*call*/) -> Value {
       const mse::Presentation::Statistics& statistics = object->presentation()->statistics();
       Json::Value value;
       value["shown"] = object->presentation()->shownFrames();
       value["frames"] = statistics.frames;
       value["refusals"] = statistics.refusals;
       value["resyncs"] = statistics.resyncs;
       return written(value);
     }},
};

}  // namespace

void addMseFunctions(DocumentRoom* room, NativeTable* table) {
  table->push_back({"mseCreate", [room](const Arguments& /*call*/) -> Value {
                      const int id = DocumentRoom::nextId();
                      room->add(id, std::make_unique<MseObject>(room, id));
                      return static_cast<double>(id);
                    }});
  const auto find = [room](const Arguments& call) {
    auto* const object = room->find<MseObject>(call.integer(0));
    return object == nullptr || object->hasComeToEnd() ? nullptr : object;
  };
  for (const ObjectRow& row : kObjectRows) {
    table->push_back({row.name, [find, &row](const Arguments& call) -> Value {
                        MseObject* const object = find(call);
                        return object == nullptr ? Value{} : row.call(object, call);
                      }});
  }
  for (const ObjectRow& row : kPresentationRows) {
    table->push_back({row.name, [find, &row](const Arguments& call) -> Value {
                        MseObject* const object = find(call);
                        return object == nullptr || object->player() == nullptr
                                   ? Value{}
                                   : row.call(object, call);
                      }});
  }
  for (const BufferRow& row : kBufferRows) {
    table->push_back({row.name, [find, &row](const Arguments& call) -> Value {
                        MseObject* const object = find(call);
                        mse::SourceBuffer* const buffer =
                            object == nullptr ? nullptr : object->find(call.integer(1));
                        return buffer == nullptr ? Value{} : row.call(buffer, call);
                      }});
  }
}

}  // namespace browser
