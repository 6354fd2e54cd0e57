// Events of the player's listener and of the display arbiter, and the queue that takes them from
// the engine's threads to the main thread.
#ifndef APPS_PLAY_EVENT_H_
#define APPS_PLAY_EVENT_H_

#include <json/json.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace play {

using Clock = std::chrono::steady_clock;

enum class EventKind {
  kLoaded,
  kFirstFrame,
  kState,  // a: state, b: last state
  kComplete,
  kSeekComplete,  // seconds
  kPlayerEvent,   // a: code, b and c: parameters, text
  kError,         // a: error, b: flag, c: reserved
  kVideoSize,     // a: width, b: height
  kDuration,      // seconds
  kDrmInitData,   // a: type, text: the data, any bytes
  kDisplay,       // a: the requested source
  kDrmMessage,    // id, text: the kind of message that was sent to the DRM agent
  kDrmResult,     // id, a: result code, text: the document
  kFed,           // a: frames pushed, b: refusals, seconds: the longest call
};

struct Event {
  EventKind kind;
  int a = 0;
  int b = 0;
  int c = 0;
  double seconds = 0;
  std::string text = {};
  Clock::time_point at = Clock::now();
  std::string id = {};
};

// Many threads push, one pops.
class EventQueue {
 public:
  EventQueue();
  ~EventQueue();
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  void push(Event event);
  std::vector<Event> takeAll();

  // Readable while events wait. Owned by the queue.
  int fd() const { return fd_; }

 private:
  std::mutex mutex_;
  std::vector<Event> events_;
  const int fd_;
};

const char* stateName(int state);

// The sentence for an error code of `IMediaPlayerListener::onError`.
const char* errorSentence(int error);

// The event for a person, on one line.
std::string describe(const Event& event);

// The event for a script: "event" with the listener's name for it, and its values.
Json::Value toJson(const Event& event);

// `text` with everything that could steer a terminal replaced by blanks.
std::string printable(std::string text);

// One compact line in ASCII, without an end of line.
std::string writeJson(const Json::Value& value);

}  // namespace play

#endif  // APPS_PLAY_EVENT_H_
