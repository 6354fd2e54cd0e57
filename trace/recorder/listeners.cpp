#include "trace/recorder/listeners.h"

#include <map>
#include <mutex>

#include "trace/recorder/recorder.h"
#include "trace/recorder/watched.h"

namespace trace {
namespace {

using vexa::IMediaPlayerListener;
using vexa::IVmpDrmAgentListener;

template <typename Listener>
struct Receiver {
  explicit Receiver(Listener* to) : listener(to), watched(to) {}

  Listener* const listener;
  Watched watched;
};

// A listener that is gone is called all the same: the process does what it does without the
// recorder.
template <auto kMember, std::size_t kPoint, typename Listener, typename... Arguments>
void hand(Receiver<Listener>& to, const Arguments&... arguments) {
  traced<kPoint>(
      [&] {
        if (!to.watched.isThere()) {
          note(pointNumber("listener lost"), [](Encoder& values, const Policy&) {
            values.text("the listener of this event is not there any more");
          });
        }
        (to.listener->*kMember)(arguments...);
      },
      to.listener, arguments...);
}

#define TRACE_EVENT(event) \
  hand<&IMediaPlayerListener::event, pointNumber("IMediaPlayerListener::" #event)>

class MediaListener final : public IMediaPlayerListener {
 public:
  explicit MediaListener(IMediaPlayerListener* to) : to_(to) {}

  void renew() { to_.watched.renew(); }

  void onLoaded(int id) override { TRACE_EVENT(onLoaded)(to_, id); }
  void onFirstFrameRendered(int id) override { TRACE_EVENT(onFirstFrameRendered)(to_, id); }
  void onPlayStateChanged(int id, vexa::VexaMediaPlayerPlayState state,
                          vexa::VexaMediaPlayerPlayState last) override {
    TRACE_EVENT(onPlayStateChanged)(to_, id, state, last);
  }
  void onPlayComplete(int id) override { TRACE_EVENT(onPlayComplete)(to_, id); }
  void onSeekComplete(int id, double seconds) override {
    TRACE_EVENT(onSeekComplete)(to_, id, seconds);
  }
  void onPlayerEvent(int id, int code, int param1, int param2, const std::string& text) override {
    TRACE_EVENT(onPlayerEvent)(to_, id, code, param1, param2, text);
  }
  void onError(int id, int error, int flag, int reserved) override {
    TRACE_EVENT(onError)(to_, id, error, flag, reserved);
  }
  void onVideoSizeChanged(int id, unsigned int width, unsigned int height) override {
    TRACE_EVENT(onVideoSizeChanged)(to_, id, width, height);
  }
  void onReservedEvent() override { TRACE_EVENT(onReservedEvent)(to_); }
  void onDurationChanged(int id, double seconds) override {
    TRACE_EVENT(onDurationChanged)(to_, id, seconds);
  }
  void onDrmInitData(int id, int type, const std::string& data, int reserved) override {
    TRACE_EVENT(onDrmInitData)(to_, id, type, data, reserved);
  }

 private:
  Receiver<IMediaPlayerListener> to_;
};

class AgentListener final : public IVmpDrmAgentListener {
 public:
  explicit AgentListener(IVmpDrmAgentListener* to) : to_(to) {}

  void renew() { to_.watched.renew(); }

  void OnDrmMessageResult(const std::string& id, const std::string& result, int code) override {
    hand<&IVmpDrmAgentListener::OnDrmMessageResult,
         pointNumber("IVmpDrmAgentListener::OnDrmMessageResult")>(to_, id, result, code);
  }

 private:
  Receiver<IVmpDrmAgentListener> to_;
};

template <typename Own, typename Listener>
Listener* inFrontOf(Listener* listener) {
  if (listener == nullptr) {
    return nullptr;
  }
  static std::mutex& mutex = *new std::mutex();
  static auto& all = *new std::map<Listener*, Own*>();
  const std::lock_guard<std::mutex> lock(mutex);
  Own*& own = all[listener];
  if (own == nullptr) {
    own = new Own(listener);
  } else {
    own->renew();
  }
  return own;
}

}  // namespace

IMediaPlayerListener* tracedListener(IMediaPlayerListener* listener) {
  return inFrontOf<MediaListener>(listener);
}

IVmpDrmAgentListener* tracedListener(IVmpDrmAgentListener* listener) {
  return inFrontOf<AgentListener>(listener);
}

}  // namespace trace
