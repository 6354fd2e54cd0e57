// The engine of a replay: the whole platform contract, answered from the record, and its callbacks.
#include <atomic>
#include <cstring>

#include "apps/trace/replay/browser.h"
#include "apps/trace/replay/call.h"
#include "trace/recorder/define.h"
#include "vexa_config.h"
#include "vexa_drm_engine.h"
#include "vexa_media_engine.h"
#include "vexa_mse_engine.h"
#include "vexa_user_agent.h"

namespace trace {
namespace {

// The tables that the library has registered, by the contexts of the record.
template <typename Table>
struct Registered {
  Table table;
  void* context;
};

std::mutex tables_mutex;

template <typename Table>
std::map<uint64_t, Registered<Table>>& tables() {
  static auto& all = *new std::map<uint64_t, Registered<Table>>();
  return all;
}

template <typename Table>
void keepTable(Class of, uint64_t recorded, const Table& table, void* context) {
  const std::lock_guard<std::mutex> lock(tables_mutex);
  tables<Table>()[recorded] = {table, context};
  Stage::current().objects().bind(of, recorded, context);
}

template <std::size_t kPoint, typename Table>
int registerCallbacks(const void*, void* player, const Table* callbacks) {
  const std::size_t leave = fromLibrary<kPoint>(player, callbacks);
  Stage& stage = Stage::current();
  const Values enter =
      stage.trace().valuesOf(stage.trace().events[stage.trace().events[leave].partner]);
  const Values table = stage.trace().inside(*enter[1]);
  if (callbacks != nullptr && table.size() == 2) {
    keepTable(Class::kPlayer, table[1]->address, *callbacks, callbacks->context);
  }
  return asRecorded<kPoint>(leave, std::index_sequence<0, 1>(), player, callbacks);
}

int createDrmSystem(const void*, const char* key_system, void* user_data,
                    VexaDrmCallbacks callbacks, VexaDrmSystemHandle* out) {
  constexpr std::size_t kPoint = pointNumber("vexa_drm_create_drm_system");
  const std::size_t leave = fromLibrary<kPoint>(key_system, user_data, callbacks, out);
  Stage& stage = Stage::current();
  const std::size_t enter = stage.trace().events[leave].partner;
  keepTable(Class::kAgent, stage.account().parameter(enter, "user_data")->address, callbacks,
            user_data);
  return asRecorded<kPoint>(leave, std::make_index_sequence<4>(), key_system, user_data, callbacks,
                            out);
}

// --- Callbacks ---

template <std::size_t kPoint, auto kMember>
struct Report;

template <std::size_t kPoint, typename Table, typename... Parameters,
          void (*Table::*kMember)(void*, Parameters...)>
struct Report<kPoint, kMember> {
  static void perform(Stage& stage, std::size_t event) {
    const uint64_t recorded = stage.trace().valuesOf(stage.trace().events[event])[0]->address;
    Registered<Table> to;
    {
      const std::lock_guard<std::mutex> lock(tables_mutex);
      to = tables<Table>()[recorded];
    }
    IntoLibrary<kPoint, void, void*, Parameters...>::run(
        stage, event,
        [&](void*, auto&&... arguments) {
          if (to.table.*kMember != nullptr) {
            (to.table.*kMember)(to.context, static_cast<Parameters>(arguments)...);
          }
        },
        std::index_sequence_for<void*, Parameters...>());
  }
};

using Perform = void (*)(Stage&, std::size_t);

template <std::size_t kFirst, auto... kMembers, std::size_t... kIndexes>
void fillReports(Perform* table, std::index_sequence<kIndexes...>) {
  ((table[kFirst + kIndexes] = &Report<kFirst + kIndexes, kMembers>::perform), ...);
}

template <std::size_t kFirst, auto... kMembers>
void fillReports(Perform* table) {
  fillReports<kFirst, kMembers...>(table, std::make_index_sequence<sizeof...(kMembers)>());
}

const Perform* reports() {
  static Perform table[kPointCount];
  static const bool filled = [] {
    using U = VexaMediaPlayerCallbacks;
    using M = VexaMsePlayerCallbacks;
    using D = VexaDrmCallbacks;
    fillReports<pointNumber("VexaMediaPlayerCallbacks::state_changed"), &U::state_changed,
                &U::meta_data, &U::error, &U::start_rate_changed, &U::seek_done,
                &U::track_info_changed, &U::add_text_cue_track, &U::add_text_cue,
                &U::remove_text_cue_track, &U::drm_init_data>(table);
    fillReports<pointNumber("VexaMsePlayerCallbacks::state_changed"), &M::state_changed, &M::error,
                &M::first_frame_rendered, &M::buffer_state, &M::end_of_stream>(table);
    fillReports<pointNumber("VexaDrmCallbacks::session_created"), &D::session_created,
                &D::session_update_request, &D::session_update, &D::session_close,
                &D::server_response, &D::key_status_changed>(table);
    return true;
  }();
  static_cast<void>(filled);
  return table;
}

}  // namespace

void performCallback(Stage& stage, std::size_t event) {
  reports()[stage.trace().events[event].point](stage, event);
}

void performRecorded(Stage& stage, std::size_t event) {
  if (stage.trace().events[event].side() == Side::kBrowser) {
    performBrowserCall(stage, event);
  } else {
    performCallback(stage, event);
  }
}

}  // namespace trace

#define REPLAY_ENGINE(name, count)             \
  TRACE_DEFINE_##count(name, decltype(::name), \
                       trace::EngineFunction<trace::pointNumber(#name), decltype(::name)>::call)

REPLAY_ENGINE(vexa_media_init, 1)
REPLAY_ENGINE(vexa_media_player_create, 1)
REPLAY_ENGINE(vexa_media_player_destroy, 1)
TRACE_DEFINE_2(vexa_media_player_register_callback, decltype(::vexa_media_player_register_callback),
               trace::registerCallbacks<trace::pointNumber("vexa_media_player_register_callback"),
                                        VexaMediaPlayerCallbacks>)
REPLAY_ENGINE(vexa_media_player_set_proxy, 2)
REPLAY_ENGINE(vexa_media_player_set_user_agent, 2)
REPLAY_ENGINE(vexa_media_player_set_loop, 2)
REPLAY_ENGINE(vexa_media_player_set_device_config, 4)
REPLAY_ENGINE(vexa_media_player_enable_subtitle, 2)
REPLAY_ENGINE(vexa_media_player_set_audience_age, 2)
REPLAY_ENGINE(vexa_media_player_set_font_path, 2)
REPLAY_ENGINE(vexa_media_player_load, 2)
REPLAY_ENGINE(vexa_media_player_start, 1)
REPLAY_ENGINE(vexa_media_player_pause, 1)
REPLAY_ENGINE(vexa_media_player_stop, 1)
REPLAY_ENGINE(vexa_media_player_seek, 2)
REPLAY_ENGINE(vexa_media_player_set_play_rate, 2)
REPLAY_ENGINE(vexa_media_player_set_volume, 2)
REPLAY_ENGINE(vexa_media_player_get_position, 2)
REPLAY_ENGINE(vexa_media_player_get_duration, 2)
REPLAY_ENGINE(vexa_media_player_get_buffered, 2)
REPLAY_ENGINE(vexa_media_player_get_seekable_range, 2)
REPLAY_ENGINE(vexa_media_player_get_start_date, 2)
REPLAY_ENGINE(vexa_media_player_set_video_rect, 3)
REPLAY_ENGINE(vexa_media_player_get_track_count, 3)
REPLAY_ENGINE(vexa_media_player_get_track_info, 4)
REPLAY_ENGINE(vexa_media_player_select_track, 3)
REPLAY_ENGINE(vexa_media_player_unselect_track, 3)
REPLAY_ENGINE(vexa_media_player_add_subtitle_by_url, 5)
REPLAY_ENGINE(vexa_media_player_select_subtitle_by_url, 2)
REPLAY_ENGINE(vexa_media_player_set_drm_system, 4)
REPLAY_ENGINE(vexa_media_player_set_external_drm_initiator, 3)
REPLAY_ENGINE(vexa_mse_player_create, 1)
REPLAY_ENGINE(vexa_mse_player_destroy, 1)
TRACE_DEFINE_2(vexa_mse_player_register_callback, decltype(::vexa_mse_player_register_callback),
               trace::registerCallbacks<trace::pointNumber("vexa_mse_player_register_callback"),
                                        VexaMsePlayerCallbacks>)
REPLAY_ENGINE(vexa_mse_player_start, 1)
REPLAY_ENGINE(vexa_mse_player_pause, 1)
REPLAY_ENGINE(vexa_mse_player_stop, 1)
REPLAY_ENGINE(vexa_mse_player_seek, 2)
REPLAY_ENGINE(vexa_mse_player_set_volume, 2)
REPLAY_ENGINE(vexa_mse_player_get_position, 2)
REPLAY_ENGINE(vexa_mse_player_set_audio_param, 4)
REPLAY_ENGINE(vexa_mse_player_set_video_param, 4)
REPLAY_ENGINE(vexa_mse_player_append_frame, 2)
REPLAY_ENGINE(vexa_mse_player_set_end_of_stream, 1)
REPLAY_ENGINE(vexa_mse_player_set_video_rect, 2)
REPLAY_ENGINE(vexa_drm_init, 0)
TRACE_DEFINE_4(vexa_drm_create_drm_system, decltype(::vexa_drm_create_drm_system),
               trace::createDrmSystem)
REPLAY_ENGINE(vexa_drm_destroy_drm_system, 1)
REPLAY_ENGINE(vexa_drm_create_session, 3)
REPLAY_ENGINE(vexa_drm_close_session, 4)
REPLAY_ENGINE(vexa_drm_generate_request, 9)
REPLAY_ENGINE(vexa_drm_request_key_from_server, 5)
REPLAY_ENGINE(vexa_drm_update_session, 6)
REPLAY_ENGINE(vexa_mas_config_get_string, 3)
REPLAY_ENGINE(vexa_mas_config_get_int, 2)
REPLAY_ENGINE(vexa_config_get_string, 3)
REPLAY_ENGINE(vexa_config_get_int, 2)
REPLAY_ENGINE(vexa_ua_get_user_agent, 2)
