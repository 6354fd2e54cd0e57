#include "apps/play/event.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <utility>

#include "display_source/display_source_msg.h"
#include "interface/media_player_listener.h"

namespace play {
namespace {

constexpr const char* kStateNames[] = {"NULL",      "INIT",    "LOADING", "LOADED",
                                       "PAUSED",    "PLAYING", "SEEKING", "BUFFERING",
                                       "COMPLETED", "STOPPED", "ERROR"};

constexpr const char* kErrorSentences[] = {
    "the format of this media is not supported",
    "cannot connect to the server, or the connection was lost",
    "something failed that the engine cannot name",
    "not enough resources: decoders, memory or network",
    "the content is corrupt or invalid",
    "the content is not available",
    "the content is not available: not found, not permitted, or not at this position",
};

struct CodeName {
  int code;
  const char* name;
};
constexpr CodeName kCodeNames[] = {
    {vexa::PLAYER_EVENT_DURATION, "duration"},
    {vexa::PLAYER_EVENT_TRACK_SELECTED, "track selected"},
    {vexa::PLAYER_EVENT_TRACKS_CHANGED, "tracks changed"},
    {vexa::PLAYER_EVENT_TEXT_TRACK_ADDED, "text track added"},
    {vexa::PLAYER_EVENT_TEXT_TRACK_REMOVED, "text track removed"},
    {vexa::PLAYER_EVENT_TEXT_CUE, "cue"},
    {vexa::PLAYER_EVENT_PLAY_RATE, "rate"},
    {vexa::PLAYER_EVENT_BUFFER_ENOUGH, "buffered enough"},
};

template <size_t kSize>
const char* at(const char* const (&table)[kSize], int index) {
  return static_cast<unsigned>(index) < kSize ? table[index] : "unknown";
}

const char* eventName(EventKind kind) {
  switch (kind) {
    case EventKind::kLoaded:
      return "onLoaded";
    case EventKind::kFirstFrame:
      return "onFirstFrameRendered";
    case EventKind::kState:
      return "onPlayStateChanged";
    case EventKind::kComplete:
      return "onPlayComplete";
    case EventKind::kSeekComplete:
      return "onSeekComplete";
    case EventKind::kPlayerEvent:
      return "onPlayerEvent";
    case EventKind::kError:
      return "onError";
    case EventKind::kVideoSize:
      return "onVideoSizeChanged";
    case EventKind::kDuration:
      return "onDurationChanged";
    case EventKind::kDrmInitData:
      return "onDrmInitData";
    case EventKind::kDrmMessage:
      return "drmMessage";
    case EventKind::kDrmResult:
      return "drmResult";
    case EventKind::kDisplay:
      return "display";
    case EventKind::kFed:
      return "fed";
  }
  return "unknown";
}

const char* codeText(int code) {
  for (const CodeName& row : kCodeNames) {
    if (row.code == code) {
      return row.name;
    }
  }
  return "unknown";
}

const char* sourceName(int source) { return source == DTV ? "DTV" : "VOD"; }

std::string seconds(double seconds) {
  char text[48];
  std::snprintf(text, sizeof text, "%.3f s", seconds);
  return text;
}

std::string hex(const std::string& bytes) {
  std::string text;
  for (const unsigned char byte : bytes) {
    constexpr char kDigits[] = "0123456789abcdef";
    text += {kDigits[byte >> 4], kDigits[byte & 15]};
  }
  return text;
}

std::string write(const Json::Value& value, bool utf8) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["precision"] = 6;
  builder["precisionType"] = "decimal";
  builder["emitUTF8"] = utf8;
  return Json::writeString(builder, value);
}

// The styled document of a player event on one line; other text as it is.
std::string oneLine(const std::string& text) {
  Json::Value document;
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  const bool parsed = reader->parse(text.data(), text.data() + text.size(), &document, nullptr);
  return parsed ? write(document, true) : text;
}

std::string valuesOf(const Event& event) {
  switch (event.kind) {
    case EventKind::kState:
      return std::string(stateName(event.a)) + " (was " + stateName(event.b) + ")";
    case EventKind::kSeekComplete:
    case EventKind::kDuration:
      return seconds(event.seconds);
    case EventKind::kPlayerEvent:
      return std::string(codeText(event.a)) + " (code " + std::to_string(event.a) +
             "): " + std::to_string(event.b) + " " + std::to_string(event.c) + " " +
             oneLine(event.text);
    case EventKind::kError:
      return std::to_string(event.a) + " (" + errorSentence(event.a) + "), flag " +
             std::to_string(event.b);
    case EventKind::kVideoSize:
      return std::to_string(event.a) + " x " + std::to_string(event.b);
    case EventKind::kDrmInitData:
      return "type " + std::to_string(event.a) + ", " + std::to_string(event.text.size()) +
             " bytes";
    case EventKind::kDrmMessage:
      return event.id + " " + event.text;
    case EventKind::kDrmResult:
      return event.id + " code " + std::to_string(event.a) + " " + event.text;
    case EventKind::kDisplay:
      return sourceName(event.a);
    case EventKind::kFed:
      return std::to_string(event.a) + " frames, " + std::to_string(event.b) +
             " refused, longest call " + seconds(event.seconds);
    case EventKind::kLoaded:
    case EventKind::kFirstFrame:
    case EventKind::kComplete:
      break;
  }
  return {};
}

// The values of events that are not the player's own state.
void addHostValues(const Event& event, Json::Value* out) {
  Json::Value& json = *out;
  switch (event.kind) {
    case EventKind::kDrmInitData:
      json["type"] = event.a;
      json["data"] = hex(event.text);
      break;
    case EventKind::kDrmMessage:
      json["id"] = event.id;
      json["kind"] = event.text;
      break;
    case EventKind::kDrmResult:
      json["id"] = event.id;
      json["code"] = event.a;
      json["document"] = event.text;
      break;
    case EventKind::kDisplay:
      json["source"] = sourceName(event.a);
      break;
    case EventKind::kFed:
      json["frames"] = event.a;
      json["refused"] = event.b;
      json["longest_call"] = event.seconds;
      break;
    default:
      break;
  }
}

}  // namespace

EventQueue::EventQueue() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (fd_ < 0) {
    throw std::system_error(errno, std::generic_category(), "eventfd");
  }
}

EventQueue::~EventQueue() { close(fd_); }

void EventQueue::push(Event event) {
  const std::lock_guard<std::mutex> lock(mutex_);
  events_.push_back(std::move(event));
  eventfd_write(fd_, 1);
}

std::vector<Event> EventQueue::takeAll() {
  const std::lock_guard<std::mutex> lock(mutex_);
  eventfd_t count = 0;
  eventfd_read(fd_, &count);
  return std::exchange(events_, {});
}

const char* stateName(int state) { return at(kStateNames, state); }

const char* errorSentence(int error) { return at(kErrorSentences, error); }

std::string describe(const Event& event) {
  std::string text = eventName(event.kind);
  const std::string values = valuesOf(event);
  if (!values.empty()) {
    text += " " + values;
  }
  return printable(text);
}

Json::Value toJson(const Event& event) {
  Json::Value json;
  json["event"] = eventName(event.kind);
  switch (event.kind) {
    case EventKind::kState:
      json["state"] = stateName(event.a);
      json["last"] = stateName(event.b);
      break;
    case EventKind::kSeekComplete:
    case EventKind::kDuration:
      json["seconds"] = event.seconds;
      break;
    case EventKind::kPlayerEvent:
      json["code"] = event.a;
      json["name"] = codeText(event.a);
      json["param1"] = event.b;
      json["param2"] = event.c;
      json["text"] = event.text;
      break;
    case EventKind::kError:
      json["error"] = event.a;
      json["flag"] = event.b;
      json["reserved"] = event.c;
      json["sentence"] = errorSentence(event.a);
      break;
    case EventKind::kVideoSize:
      json["width"] = event.a;
      json["height"] = event.b;
      break;
    default:
      addHostValues(event, &json);
      break;
  }
  return json;
}

std::string printable(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      c = ' ';
    }
  }
  return text;
}

std::string writeJson(const Json::Value& value) { return write(value, false); }

}  // namespace play
