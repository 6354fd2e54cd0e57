// The platform's functions, and the callbacks that it is given.
#include <mutex>
#include <vector>

#include "trace/recorder/hooks.h"
#include "vexa_config.h"
#include "vexa_drm_engine.h"
#include "vexa_media_engine.h"
#include "vexa_mse_engine.h"
#include "vexa_user_agent.h"

namespace trace {

// Has its definition at the end, with those of the other functions.
template <>
RealFunction Interposed<pointNumber("vexa_drm_create_drm_system"),
                        decltype(::vexa_drm_create_drm_system)>::real;

namespace {

// What a table of the library's was replaced by: the platform has this as its context. It lives as
// long as the process, for a platform that reports too late must not take the recorder down.
template <typename Table>
struct Binding {
  Table table;
  void* context;
};

template <typename Table>
Binding<Table>* bind(const Table& table, void* context) {
  static std::mutex& mutex = *new std::mutex();
  static auto& all = *new std::vector<Binding<Table>*>();
  auto* const binding = new Binding<Table>{table, context};
  const std::lock_guard<std::mutex> lock(mutex);
  all.push_back(binding);
  return binding;
}

// A callback at the place `kMember` of its table.
template <std::size_t kPoint, auto kMember>
struct Callback;

template <std::size_t kPoint, typename Table, typename... Arguments,
          void (*Table::*kMember)(void*, Arguments...)>
struct Callback<kPoint, kMember> {
  static void call(void* bound, Arguments... arguments) {
    const auto& binding = *static_cast<const Binding<Table>*>(bound);
    traced<kPoint>([&] { (binding.table.*kMember)(binding.context, arguments...); },
                   binding.context, arguments...);
  }

  // A place that is null stays so.
  static void replace(Table* table) {
    if (table->*kMember != nullptr) {
      table->*kMember = &call;
    }
  }
};

// All places of a table after its context, in their order: `kFirst` is the row of the first one.
template <std::size_t kFirst, auto... kMembers, typename Table, std::size_t... kIndexes>
void replaceAll(Table* table, std::index_sequence<kIndexes...>) {
  (Callback<kFirst + kIndexes, kMembers>::replace(table), ...);
}

template <std::size_t kFirst, auto... kMembers, typename Table>
void replaceAll(Table* table) {
  replaceAll<kFirst, kMembers...>(table, std::make_index_sequence<sizeof...(kMembers)>());
}

void replaceCallbacks(VexaMediaPlayerCallbacks* table) {
  using T = VexaMediaPlayerCallbacks;
  replaceAll<pointNumber("VexaMediaPlayerCallbacks::state_changed"), &T::state_changed,
             &T::meta_data, &T::error, &T::start_rate_changed, &T::seek_done,
             &T::track_info_changed, &T::add_text_cue_track, &T::add_text_cue,
             &T::remove_text_cue_track, &T::drm_init_data>(table);
}

void replaceCallbacks(VexaMsePlayerCallbacks* table) {
  using T = VexaMsePlayerCallbacks;
  replaceAll<pointNumber("VexaMsePlayerCallbacks::state_changed"), &T::state_changed, &T::error,
             &T::first_frame_rendered, &T::buffer_state, &T::end_of_stream>(table);
}

void replaceCallbacks(VexaDrmCallbacks* table) {
  using T = VexaDrmCallbacks;
  replaceAll<pointNumber("VexaDrmCallbacks::session_created"), &T::session_created,
             &T::session_update_request, &T::session_update, &T::session_close, &T::server_response,
             &T::key_status_changed>(table);
}

template <std::size_t kPoint, typename Table>
int registerCallbacks(const void*, void* player, const Table* callbacks) {
  using Own = Interposed<kPoint, int(void*, const Table*)>;
  auto* const function = reinterpret_cast<typename Own::Function*>(Own::real.address());
  if (function == nullptr) {
    return Own::failure();
  }
  if (callbacks == nullptr || Recorder::get() == nullptr) {
    return function(player, callbacks);
  }
  Table replaced = *callbacks;
  replaceCallbacks(&replaced);
  replaced.context = bind(*callbacks, callbacks->context);
  return traced<kPoint>([&] { return function(player, &replaced); }, player, callbacks);
}

int createDrmSystem(const void*, const char* key_system, void* user_data,
                    VexaDrmCallbacks callbacks, VexaDrmSystemHandle* out) {
  constexpr std::size_t kPoint = pointNumber("vexa_drm_create_drm_system");
  using Own = Interposed<kPoint, decltype(vexa_drm_create_drm_system)>;
  auto* const function = reinterpret_cast<Own::Function*>(Own::real.address());
  if (function == nullptr) {
    return Own::failure();
  }
  if (Recorder::get() == nullptr) {
    return function(key_system, user_data, callbacks, out);
  }
  VexaDrmCallbacks replaced = callbacks;
  replaceCallbacks(&replaced);
  void* const binding = bind(callbacks, user_data);
  return traced<kPoint>([&] { return function(key_system, binding, replaced, out); }, key_system,
                        user_data, callbacks, out);
}

}  // namespace
}  // namespace trace

// How a `const std::string&` is written in a symbol.
#define TRACE_STRING "RKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"

// A function of so many parameters.
#define TRACE_ENGINE(name, count)              \
  TRACE_REAL(name, decltype(::name), #name);   \
  TRACE_DEFINE_##count(name, decltype(::name), \
                       trace::Interposed<trace::pointNumber(#name), decltype(::name)>::call)

TRACE_ENGINE(vexa_media_init, 1)
TRACE_ENGINE(vexa_media_player_create, 1)
TRACE_ENGINE(vexa_media_player_destroy, 1)
TRACE_REAL(vexa_media_player_register_callback, decltype(::vexa_media_player_register_callback),
           "vexa_media_player_register_callback");
TRACE_DEFINE_2(vexa_media_player_register_callback, decltype(::vexa_media_player_register_callback),
               trace::registerCallbacks<trace::pointNumber("vexa_media_player_register_callback"),
                                        VexaMediaPlayerCallbacks>)
TRACE_ENGINE(vexa_media_player_set_proxy, 2)
TRACE_ENGINE(vexa_media_player_set_user_agent, 2)
TRACE_ENGINE(vexa_media_player_set_loop, 2)
TRACE_ENGINE(vexa_media_player_set_device_config, 4)
TRACE_ENGINE(vexa_media_player_enable_subtitle, 2)
TRACE_ENGINE(vexa_media_player_set_audience_age, 2)
TRACE_ENGINE(vexa_media_player_set_font_path, 2)
TRACE_ENGINE(vexa_media_player_load, 2)
TRACE_ENGINE(vexa_media_player_start, 1)
TRACE_ENGINE(vexa_media_player_pause, 1)
TRACE_ENGINE(vexa_media_player_stop, 1)
TRACE_ENGINE(vexa_media_player_seek, 2)
TRACE_ENGINE(vexa_media_player_set_play_rate, 2)
TRACE_ENGINE(vexa_media_player_set_volume, 2)
TRACE_ENGINE(vexa_media_player_get_position, 2)
TRACE_ENGINE(vexa_media_player_get_duration, 2)
TRACE_ENGINE(vexa_media_player_get_buffered, 2)
TRACE_ENGINE(vexa_media_player_get_seekable_range, 2)
TRACE_ENGINE(vexa_media_player_get_start_date, 2)
TRACE_ENGINE(vexa_media_player_set_video_rect, 3)
TRACE_ENGINE(vexa_media_player_get_track_count, 3)
TRACE_ENGINE(vexa_media_player_get_track_info, 4)
TRACE_ENGINE(vexa_media_player_select_track, 3)
TRACE_ENGINE(vexa_media_player_unselect_track, 3)
TRACE_ENGINE(vexa_media_player_add_subtitle_by_url, 5)
TRACE_ENGINE(vexa_media_player_select_subtitle_by_url, 2)
TRACE_ENGINE(vexa_media_player_set_drm_system, 4)
TRACE_ENGINE(vexa_media_player_set_external_drm_initiator, 3)

TRACE_ENGINE(vexa_mse_player_create, 1)
TRACE_ENGINE(vexa_mse_player_destroy, 1)
TRACE_REAL(vexa_mse_player_register_callback, decltype(::vexa_mse_player_register_callback),
           "vexa_mse_player_register_callback");
TRACE_DEFINE_2(vexa_mse_player_register_callback, decltype(::vexa_mse_player_register_callback),
               trace::registerCallbacks<trace::pointNumber("vexa_mse_player_register_callback"),
                                        VexaMsePlayerCallbacks>)
TRACE_ENGINE(vexa_mse_player_start, 1)
TRACE_ENGINE(vexa_mse_player_pause, 1)
TRACE_ENGINE(vexa_mse_player_stop, 1)
TRACE_ENGINE(vexa_mse_player_seek, 2)
TRACE_ENGINE(vexa_mse_player_set_volume, 2)
TRACE_ENGINE(vexa_mse_player_get_position, 2)
TRACE_ENGINE(vexa_mse_player_set_audio_param, 4)
TRACE_ENGINE(vexa_mse_player_set_video_param, 4)
TRACE_ENGINE(vexa_mse_player_append_frame, 2)
TRACE_ENGINE(vexa_mse_player_set_end_of_stream, 1)
TRACE_ENGINE(vexa_mse_player_set_video_rect, 2)

TRACE_ENGINE(vexa_drm_init, 0)
TRACE_REAL(vexa_drm_create_drm_system, decltype(::vexa_drm_create_drm_system),
           "vexa_drm_create_drm_system");
TRACE_DEFINE_4(vexa_drm_create_drm_system, decltype(::vexa_drm_create_drm_system),
               trace::createDrmSystem)
TRACE_ENGINE(vexa_drm_destroy_drm_system, 1)
TRACE_ENGINE(vexa_drm_create_session, 3)
TRACE_ENGINE(vexa_drm_close_session, 4)
TRACE_ENGINE(vexa_drm_generate_request, 9)
TRACE_ENGINE(vexa_drm_request_key_from_server, 5)
TRACE_ENGINE(vexa_drm_update_session, 6)

TRACE_REAL(vexa_mas_config_get_string, decltype(::vexa_mas_config_get_string),
           "_Z26vexa_mas_config_get_string" TRACE_STRING "PcPi");
TRACE_DEFINE_3(vexa_mas_config_get_string, decltype(::vexa_mas_config_get_string),
               trace::Interposed<trace::pointNumber("vexa_mas_config_get_string"),
                                 decltype(::vexa_mas_config_get_string)>::call)
TRACE_REAL(vexa_mas_config_get_int, decltype(::vexa_mas_config_get_int),
           "_Z23vexa_mas_config_get_int" TRACE_STRING "Pi");
TRACE_DEFINE_2(vexa_mas_config_get_int, decltype(::vexa_mas_config_get_int),
               trace::Interposed<trace::pointNumber("vexa_mas_config_get_int"),
                                 decltype(::vexa_mas_config_get_int)>::call)
TRACE_ENGINE(vexa_config_get_string, 3)
TRACE_ENGINE(vexa_config_get_int, 2)
TRACE_ENGINE(vexa_ua_get_user_agent, 2)
