// The browser of a replay: makes the recorded calls again, and has the listeners that it had.
#include <array>
#include <stdexcept>

#include "apps/trace/replay/browser.h"
#include "apps/trace/replay/call.h"
#include "display_source/display_source_msg.h"
#include "interface/drm_agent.h"
#include "interface/media_player.h"
#include "interface/mse_data_sink.h"
#include "log/media_log.h"
#include "log/module_log.h"

// The browser's own records, which the library looks into neither.
struct DRMHeader_ {};
struct VideoColor_ {};

namespace trace {
namespace {

using vexa::IMediaPlayer;
using vexa::IMediaPlayerListener;
using vexa::IMseDataSink;
using vexa::IVmpDrmAgent;
using vexa::IVmpDrmAgentListener;

template <std::size_t kPoint, typename... Arguments>
void reported(const Arguments&... arguments) {
  fromLibrary<kPoint>(arguments...);
}

#define REPLAY_EVENT(event) reported<pointNumber("IMediaPlayerListener::" #event)>

class Listener final : public IMediaPlayerListener, public IVmpDrmAgentListener {
 public:
  void onLoaded(int id) override { REPLAY_EVENT(onLoaded)(own(), id); }
  void onFirstFrameRendered(int id) override { REPLAY_EVENT(onFirstFrameRendered)(own(), id); }
  void onPlayStateChanged(int id, vexa::VexaMediaPlayerPlayState state,
                          vexa::VexaMediaPlayerPlayState last) override {
    REPLAY_EVENT(onPlayStateChanged)(own(), id, state, last);
  }
  void onPlayComplete(int id) override { REPLAY_EVENT(onPlayComplete)(own(), id); }
  void onSeekComplete(int id, double seconds) override {
    REPLAY_EVENT(onSeekComplete)(own(), id, seconds);
  }
  void onPlayerEvent(int id, int code, int param1, int param2, const std::string& text) override {
    REPLAY_EVENT(onPlayerEvent)(own(), id, code, param1, param2, text);
  }
  void onError(int id, int error, int flag, int reserved) override {
    REPLAY_EVENT(onError)(own(), id, error, flag, reserved);
  }
  void onVideoSizeChanged(int id, unsigned int width, unsigned int height) override {
    REPLAY_EVENT(onVideoSizeChanged)(own(), id, width, height);
  }
  void onReservedEvent() override { REPLAY_EVENT(onReservedEvent)(own()); }
  void onDurationChanged(int id, double seconds) override {
    REPLAY_EVENT(onDurationChanged)(own(), id, seconds);
  }
  void onDrmInitData(int id, int type, const std::string& data, int reserved) override {
    REPLAY_EVENT(onDrmInitData)(own(), id, type, data, reserved);
  }
  void OnDrmMessageResult(const std::string& id, const std::string& result, int code) override {
    reported<pointNumber("IVmpDrmAgentListener::OnDrmMessageResult")>(
        static_cast<IVmpDrmAgentListener*>(this), id, result, code);
  }

 private:
  IMediaPlayerListener* own() { return this; }
};

VEXA_ERR switchDisplay(vexaDisplayerSource source) {
  constexpr std::size_t kPoint = pointNumber("ChangeDisplaySourceCallback");
  return asRecorded<kPoint>(fromLibrary<kPoint>(source), std::index_sequence<0>(), source);
}

// A listener of the replay for each of the record, made where it is first named.
template <typename Base>
void prepareListener(Stage& stage, std::size_t event) {
  static std::map<uint64_t, Listener*>& all = *new std::map<uint64_t, Listener*>();
  const Value* const value = stage.account().parameter(event, "listener");
  if (value->type == Value::Type::kAddress) {
    Listener*& listener = all[value->address];
    listener = listener != nullptr ? listener : new Listener();
    stage.objects().bind(Class::kListener, value->address, static_cast<Base*>(listener));
  }
}

using Perform = void (*)(Stage&, std::size_t);
using Table = std::array<Perform, kPointCount>;

template <std::size_t kPoint, auto kFunction>
void function(Stage& stage, std::size_t event) {
  callFunction<kPoint>(stage, event, kFunction);
}

template <std::size_t kPoint, auto kMember>
void member(Stage& stage, std::size_t event) {
  callMember<kPoint>(stage, event, kMember);
}

// Members in a row, as their rows are.
template <std::size_t kFirst, auto... kMembers, std::size_t... kIndexes>
void fillMembers(Table* table, std::index_sequence<kIndexes...>) {
  (((*table)[kFirst + kIndexes] = &member<kFirst + kIndexes, kMembers>), ...);
}

template <std::size_t kFirst, auto... kMembers>
void fillMembers(Table* table) {
  fillMembers<kFirst, kMembers...>(table, std::make_index_sequence<sizeof...(kMembers)>());
}

template <typename T>
void destroyObject(T* object) {
  delete object;
}

void registerSwitch(VexaDisplaySourceMsg* arbiter, VEXA_ERR (*callback)(vexaDisplayerSource)) {
  arbiter->registerChangeDisplaySourceCallback(callback != nullptr ? &switchDisplay : nullptr);
}

// The slots of a pushed player that have a sink's types: through its sink, which is the same.
template <auto kMember>
struct ThroughSink;
template <typename Result, typename... Parameters, Result (IMseDataSink::*kMember)(Parameters...)>
struct ThroughSink<kMember> {
  static Result call(IMediaPlayer* player, Parameters... parameters) {
    IMseDataSink* const sink = dynamic_cast<IMseDataSink*>(player);
    return (sink->*kMember)(static_cast<Parameters>(parameters)...);
  }
};

constexpr std::size_t kPlayer = pointNumber("IMediaPlayer::create");
constexpr std::size_t kSink = pointNumber("IMseDataSink::~IMseDataSink");
constexpr std::size_t kAgent = pointNumber("IVmpDrmAgent::GetInstance");
constexpr std::size_t kArbiter = pointNumber("VexaDisplaySourceMsg::getInstance");

void fillPlayer(Table* table) {
  using T = IMediaPlayer;
  (*table)[kPlayer] = &function<kPlayer, &IMediaPlayer::create>;
  (*table)[kPlayer + 1] = &function<kPlayer + 1, &destroyObject<IMediaPlayer>>;
  fillMembers<kPlayer + 2, &T::setPlayerListener, &T::getPlayerId, &T::getLoadType, &T::load,
              &T::play, &T::pause, &T::seek, &T::stop, &T::destroy, &T::setVideoWindow,
              &T::getVideoWindow, &T::getVideoSize, &T::getCurrentPosition, &T::getDuration,
              &T::setPlayRate, &T::setVolume, &T::setParam, &T::getParam, &T::getTrackCount,
              &T::getTrackByIndex, &T::selectTrack, &T::unselectTrack, &T::attachMSEDataSink,
              &T::extensionOperation1, &T::extensionOperation2, &T::setDrmSystem>(table);
}

template <std::size_t kFirst, auto... kMembers, std::size_t... kIndexes>
void fillSinkSlots(Table* table, std::index_sequence<kIndexes...>) {
  (((*table)[kFirst + kIndexes] = &function<kFirst + kIndexes, &ThroughSink<kMembers>::call>), ...);
}

void fillSink(Table* table) {
  using S = IMseDataSink;
  constexpr std::size_t kOpen = pointNumber("IMediaPlayer::open");
  fillSinkSlots<kOpen, &S::open, &S::flush, &S::setAudioParam, &S::setVideoParam, &S::setCodecData,
                &S::setAudioVolume, &S::setOpenHDRInfo, &S::appendFrame>(
      table, std::make_index_sequence<8>());
  (*table)[kSink] = &function<kSink, &destroyObject<IMseDataSink>>;
  fillMembers<kSink + 1, &S::setAudioParam, &S::setVideoParam, &S::setCodecData, &S::setOpenHDRInfo,
              &S::appendFrame, &S::open, &S::flush, &S::setAudioVolume>(table);
}

void fillRest(Table* table) {
  using A = IVmpDrmAgent;
  using V = VexaDisplaySourceMsg;
  (*table)[kAgent] = &function<kAgent, &IVmpDrmAgent::GetInstance>;
  fillMembers<kAgent + 1, &A::Create, &A::Destroy, &A::SetListener, &A::SendDRMMessage,
              &A::GetDrmSystem, &A::GetSessionId, &A::GetDrmInitiator>(table);
  (*table)[kArbiter] = &function<kArbiter, &VexaDisplaySourceMsg::getInstance>;
  (*table)[kArbiter + 1] = &function<kArbiter + 1, &registerSwitch>;
  fillMembers<kArbiter + 2, &V::changeDisplaySource, &V::changeDisplaySourceTo_VOD,
              &V::changeDisplaySourceTo_DTV, &V::VBchangeDisplaySourceTo_DTV, &V::getCurrentSource,
              &V::playerhasload, &V::playerhasplay, &V::removePlayer>(table);
  constexpr std::size_t kLog = pointNumber("reset_media_log");
  (*table)[kLog] = &function<kLog, &reset_media_log>;
  (*table)[kLog + 1] = &function<kLog + 1, &vexa_log_initialize>;
  (*table)[kLog + 2] = &function<kLog + 2, &vexa_log_finalize>;
  (*table)[kLog + 3] = &function<kLog + 3, &vexa_log_getLevel>;
  (*table)[kLog + 4] = &function<kLog + 4, &insert_modules_list>;
  (*table)[kLog + 5] = &function<kLog + 5, &get_modules_list>;
  (*table)[kLog + 6] = &function<kLog + 6, &clear_modules_list>;
}

}  // namespace

void performBrowserCall(Stage& stage, std::size_t event) {
  static const Table table = [] {
    Table filled = {};
    fillPlayer(&filled);
    fillSink(&filled);
    fillRest(&filled);
    return filled;
  }();
  const std::size_t point = stage.trace().events[event].point;
  if (point == kPlayer + 2) {
    prepareListener<IMediaPlayerListener>(stage, event);
  } else if (point == kAgent + 3) {
    prepareListener<IVmpDrmAgentListener>(stage, event);
  }
  table[point](stage, event);
}

}  // namespace trace
