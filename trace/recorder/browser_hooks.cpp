// The library's exports, and the objects that it hands to a browser.
#include <atomic>
#include <cstring>

#include "display_source/display_source_msg.h"
#include "interface/drm_agent.h"
#include "interface/media_player.h"
#include "interface/mse_data_sink.h"
#include "log/media_log.h"
#include "log/module_log.h"
#include "trace/recorder/hooks.h"
#include "trace/recorder/listeners.h"
#include "trace/recorder/redirect.h"

// The browser's own records, which only their addresses are known of.
struct DRMHeader_ {};
struct VideoColor_ {};

namespace trace {

// What the arbiter calls to switch, as it takes it.
using Switch = VEXA_ERR (*)(vexaDisplayerSource);

constexpr std::size_t kCreate = pointNumber("IMediaPlayer::create");
constexpr std::size_t kAgent = pointNumber("IVmpDrmAgent::GetInstance");
constexpr std::size_t kArbiter = pointNumber("VexaDisplaySourceMsg::getInstance");

// The exports that are more than forwarded, by the rows of the schema.
using Create = Interposed<kCreate, vexa::IMediaPlayer*(int, vexa::VexaLoadType)>;
using GetAgent = Interposed<kAgent, vexa::IVmpDrmAgent*()>;
using RegisterSwitch = Interposed<kArbiter + 1, void(VexaDisplaySourceMsg*, Switch)>;

// Their real functions, which have their definitions at the end.
template <>
RealFunction Create::real;
template <>
RealFunction GetAgent::real;
template <>
RealFunction RegisterSwitch::real;

namespace {

using vexa::IMediaPlayer;
using vexa::IMediaPlayerListener;
using vexa::IMseDataSink;
using vexa::IVmpDrmAgent;
using vexa::IVmpDrmAgentListener;

constexpr std::size_t kPlayerSlots = 28;
constexpr std::size_t kMsePlayerSlots = 36;

template <typename Function>
Slot slotOf(Function* function) {
  return reinterpret_cast<Slot>(function);
}

// The hooks of slots in a row, whose rows in the schema are in a row, too.
template <std::size_t kPoint, std::size_t kSlot, auto... kMembers, std::size_t... kIndexes>
void fillSlots(Slot* hooks, std::index_sequence<kIndexes...>) {
  ((hooks[kSlot + kIndexes] =
        slotOf(&SlotHook<kPoint + kIndexes, kSlot + kIndexes, kMembers>::call)),
   ...);
}

template <std::size_t kPoint, std::size_t kSlot, auto... kMembers>
void fillSlots(Slot* hooks) {
  fillSlots<kPoint, kSlot, kMembers...>(hooks, std::make_index_sequence<sizeof...(kMembers)>());
}

// The destructors, which hand their object back on some machines.
template <std::size_t kPoint, std::size_t kSlot>
void* destructorHook(void* object) {
  auto* const original = reinterpret_cast<void* (*)(void*)>(originalOf(object, kSlot));
  void* result = nullptr;
  traced<kPoint>([&] { result = original(object); }, object);
  return result;
}

constexpr std::size_t player(std::string_view operation) {
  std::size_t i = pointNumber("IMediaPlayer::create");
  while (std::string_view(kPoints[i].name).substr(14) != operation) {
    ++i;
  }
  return i;
}

void setPlayerListenerHook(IMediaPlayer* object, IMediaPlayerListener* listener) {
  constexpr std::size_t kSlot = 2;
  using Function = void(IMediaPlayer*, IMediaPlayerListener*);
  auto* const original = reinterpret_cast<Function*>(originalOf(object, kSlot));
  traced<player("setPlayerListener")>([&] { original(object, tracedListener(listener)); }, object,
                                      listener);
}

const Slot* sinkHooks() {
  static Slot hooks[10];
  static const bool filled = [] {
    constexpr std::size_t kDestroy = pointNumber("IMseDataSink::~IMseDataSink");
    using T = IMseDataSink;
    hooks[0] = slotOf(&destructorHook<kDestroy, 0>);
    hooks[1] = slotOf(&destructorHook<kDestroy, 1>);
    fillSlots<kDestroy + 1, 2, &T::setAudioParam, &T::setVideoParam, &T::setCodecData,
              &T::setOpenHDRInfo, &T::appendFrame, &T::open, &T::flush, &T::setAudioVolume>(hooks);
    return true;
  }();
  static_cast<void>(filled);
  return hooks;
}

IMseDataSink* attachSinkHook(IMediaPlayer* object) {
  constexpr std::size_t kSlot = 24;
  auto* const original =
      reinterpret_cast<IMseDataSink* (*)(IMediaPlayer*)>(originalOf(object, kSlot));
  return traced<player("attachMSEDataSink")>(
      [&] {
        IMseDataSink* const sink = original(object);
        if (sink != nullptr) {
          redirect(sink, sinkHooks(), 10);
        }
        return sink;
      },
      object);
}

const Slot* playerHooks() {
  static Slot hooks[kMsePlayerSlots];
  static const bool filled = [] {
    using T = IMediaPlayer;
    using S = IMseDataSink;
    hooks[0] = slotOf(&destructorHook<player("~IMediaPlayer"), 0>);
    hooks[1] = slotOf(&destructorHook<player("~IMediaPlayer"), 1>);
    fillSlots<player("setPlayerListener"), 2, &T::setPlayerListener, &T::getPlayerId,
              &T::getLoadType, &T::load, &T::play, &T::pause, &T::seek, &T::stop, &T::destroy,
              &T::setVideoWindow, &T::getVideoWindow, &T::getVideoSize, &T::getCurrentPosition,
              &T::getDuration, &T::setPlayRate, &T::setVolume, &T::setParam, &T::getParam,
              &T::getTrackCount, &T::getTrackByIndex, &T::selectTrack, &T::unselectTrack,
              &T::attachMSEDataSink, &T::extensionOperation1, &T::extensionOperation2,
              &T::setDrmSystem>(hooks);
    fillSlots<player("open"), 28, &S::open, &S::flush, &S::setAudioParam, &S::setVideoParam,
              &S::setCodecData, &S::setAudioVolume, &S::setOpenHDRInfo, &S::appendFrame>(hooks);
    hooks[2] = slotOf(&setPlayerListenerHook);
    hooks[24] = slotOf(&attachSinkHook);
    return true;
  }();
  static_cast<void>(filled);
  return hooks;
}

IMediaPlayer* createPlayer(const void*, int id, vexa::VexaLoadType load_type) {
  auto* const function = reinterpret_cast<Create::Function*>(Create::real.address());
  if (function == nullptr) {
    return nullptr;
  }
  if (Recorder::get() == nullptr) {
    return function(id, load_type);
  }
  return traced<kCreate>(
      [&] {
        IMediaPlayer* const made = function(id, load_type);
        const bool url = load_type == vexa::LOAD_TYPE_URL;
        redirect(made, playerHooks(), url ? kPlayerSlots : kMsePlayerSlots);
        return made;
      },
      id, load_type);
}

void setAgentListenerHook(IVmpDrmAgent* agent, IVmpDrmAgentListener* listener) {
  using Function = void(IVmpDrmAgent*, IVmpDrmAgentListener*);
  auto* const original = reinterpret_cast<Function*>(originalOf(agent, 4));
  traced<kAgent + 3>([&] { original(agent, tracedListener(listener)); }, agent, listener);
}

const Slot* agentHooks() {
  static Slot hooks[9];
  static const bool filled = [] {
    using T = IVmpDrmAgent;
    fillSlots<kAgent + 1, 2, &T::Create, &T::Destroy, &T::SetListener, &T::SendDRMMessage,
              &T::GetDrmSystem, &T::GetSessionId, &T::GetDrmInitiator>(hooks);
    hooks[4] = slotOf(&setAgentListenerHook);
    return true;
  }();
  static_cast<void>(filled);
  return hooks;
}

IVmpDrmAgent* agentInstance(const void*) {
  auto* const function = reinterpret_cast<GetAgent::Function*>(GetAgent::real.address());
  if (function == nullptr || Recorder::get() == nullptr) {
    return function != nullptr ? function() : nullptr;
  }
  return traced<kAgent>([&] {
    IVmpDrmAgent* const agent = function();
    redirect(agent, agentHooks(), 9);
    return agent;
  });
}

// --- The arbiter ---

using Arbiter = VexaDisplaySourceMsg;

std::atomic<Switch> host_switch{nullptr};

VEXA_ERR switchHook(vexaDisplayerSource source) {
  const Switch host = host_switch.load();
  return traced<pointNumber("ChangeDisplaySourceCallback")>([&] { return host(source); }, source);
}

void registerSwitch(const void*, Arbiter* arbiter, Switch callback) {
  auto* const function =
      reinterpret_cast<RegisterSwitch::Function*>(RegisterSwitch::real.address());
  if (function == nullptr || Recorder::get() == nullptr) {
    return function != nullptr ? function(arbiter, callback) : void();
  }
  host_switch.store(callback);
  traced<kArbiter + 1>([&] { function(arbiter, callback != nullptr ? &switchHook : nullptr); },
                       arbiter, callback);
}

// The type of a member function as a function of its object.
template <typename Object, typename Result, typename... Arguments>
constexpr auto plain(Result (Object::*)(Arguments...)) -> Result (*)(Object*, Arguments...);
template <auto kMember>
using Plain = std::remove_pointer_t<decltype(plain(kMember))>;

}  // namespace
}  // namespace trace

// An export: its symbol, where the real one is, and a row for a browser that looks names up.
#define TRACE_EXPORT(name, count, point, type, hook, symbol)                             \
  template <>                                                                            \
  trace::RealFunction trace::Interposed<point, type>::real(symbol, true);                \
  extern "C" typename trace::Types<type>::Returned trace_##name(                         \
      TRACE_PARAMETERS_##count(type)) __asm__(symbol);                                   \
  TRACE_DEFINE_##count(trace_##name, type, hook) namespace {                             \
    const trace::Export export_##name = {symbol, reinterpret_cast<void*>(&trace_##name), \
                                         &trace::Interposed<point, type>::real};         \
  }

#define TRACE_PARAMETERS_0(type)
#define TRACE_PARAMETERS_1(type) TRACE_T(type, 0)
#define TRACE_PARAMETERS_2(type) TRACE_T(type, 0), TRACE_T(type, 1)

#define TRACE_PLAIN(name, count, point, type, symbol) \
  TRACE_EXPORT(name, count, (point), type, (trace::Interposed<point, type>::call), symbol)

#define TRACE_ARBITER(name, count, number, symbol)                                                \
  TRACE_PLAIN(name, count, trace::kArbiter + (number), trace::Plain<&VexaDisplaySourceMsg::name>, \
              "_ZN20VexaDisplaySourceMsg" symbol)

// A function that a header declares.
#define TRACE_LOG(name, count)                                                          \
  TRACE_REAL(name, decltype(::name), #name, true);                                      \
  TRACE_DEFINE_##count(                                                                 \
      name, decltype(::name),                                                           \
      trace::Interposed<trace::pointNumber(#name), decltype(::name)>::call) namespace { \
    const trace::Export export_##name = {                                               \
        #name, reinterpret_cast<void*>(&::name),                                        \
        &trace::Interposed<trace::pointNumber(#name), decltype(::name)>::real};         \
  }

TRACE_EXPORT(create, 2, trace::kCreate, vexa::IMediaPlayer*(int, vexa::VexaLoadType),
             trace::createPlayer, "_ZN4vexa12IMediaPlayer6createEiNS_12VexaLoadTypeE")
TRACE_EXPORT(agent, 0, trace::kAgent, vexa::IVmpDrmAgent*(), trace::agentInstance,
             "_ZN4vexa12IVmpDrmAgent11GetInstanceEv")

TRACE_PLAIN(arbiter, 0, trace::kArbiter, VexaDisplaySourceMsg*(),
            "_ZN20VexaDisplaySourceMsg11getInstanceEv")
TRACE_EXPORT(register_switch, 2, trace::kArbiter + 1, void(VexaDisplaySourceMsg*, trace::Switch),
             trace::registerSwitch,
             "_ZN20VexaDisplaySourceMsg35registerChangeDisplaySourceCallbackEPFi"
             "19vexaDisplayerSourceE")
TRACE_ARBITER(changeDisplaySource, 2, 2, "19changeDisplaySourceE19vexaDisplayerSource")
TRACE_ARBITER(changeDisplaySourceTo_VOD, 1, 3, "25changeDisplaySourceTo_VODEv")
TRACE_ARBITER(changeDisplaySourceTo_DTV, 1, 4, "25changeDisplaySourceTo_DTVEv")
TRACE_ARBITER(VBchangeDisplaySourceTo_DTV, 1, 5, "27VBchangeDisplaySourceTo_DTVEv")
TRACE_ARBITER(getCurrentSource, 2, 6, "16getCurrentSourceERi")
TRACE_ARBITER(playerhasload, 2, 7, "13playerhasloadEPv")
TRACE_ARBITER(playerhasplay, 2, 8, "13playerhasplayEPv")
TRACE_ARBITER(removePlayer, 2, 9, "12removePlayerEPv")

TRACE_LOG(reset_media_log, 0)
TRACE_LOG(vexa_log_initialize, 1)
TRACE_LOG(vexa_log_finalize, 1)
TRACE_LOG(vexa_log_getLevel, 1)
TRACE_LOG(insert_modules_list, 2)
TRACE_LOG(get_modules_list, 1)
TRACE_LOG(clear_modules_list, 0)

namespace trace {

const Export* const kExports[] = {&export_create,
                                  &export_agent,
                                  &export_arbiter,
                                  &export_register_switch,
                                  &export_changeDisplaySource,
                                  &export_changeDisplaySourceTo_VOD,
                                  &export_changeDisplaySourceTo_DTV,
                                  &export_VBchangeDisplaySourceTo_DTV,
                                  &export_getCurrentSource,
                                  &export_playerhasload,
                                  &export_playerhasplay,
                                  &export_removePlayer,
                                  &export_reset_media_log,
                                  &export_vexa_log_initialize,
                                  &export_vexa_log_finalize,
                                  &export_vexa_log_getLevel,
                                  &export_insert_modules_list,
                                  &export_get_modules_list,
                                  &export_clear_modules_list,
                                  nullptr};

}  // namespace trace
