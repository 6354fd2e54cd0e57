#include "tests/platform_check/broken_reports.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/sim/sim_url_player.h"

namespace broken {
namespace {

bool breaksWhileLoading() {
  return breaks("start-remembered") || breaks("stop-loading") || breaks("pause-loading") ||
         breaks("seek-loading") || breaks("rate-load/loading") || breaks("load-twice");
}

bool isSlow(VexaMediaPlayerState_e state) {
  return (breaksWhileLoading() && state == VEXA_MEDIA_PLAYER_STATE_LOADING) ||
         ((breaks("seek-series") || breaks("stop-ends/done")) &&
          state == VEXA_MEDIA_PLAYER_STATE_SEEKING);
}

void showState(VexaMediaPlayerState_e state) {
  if (state == VEXA_MEDIA_PLAYER_STATE_LOADED || state == VEXA_MEDIA_PLAYER_STATE_STOPPED) {
    setVisible(state == VEXA_MEDIA_PLAYER_STATE_LOADED || breaks("stop-ends/picture"));
  }
  setMoving(state == VEXA_MEDIA_PLAYER_STATE_PLAYING);
}

bool isLost(Trace* trace, VexaMediaPlayerState_e state) {
  if (state == VEXA_MEDIA_PLAYER_STATE_FINISHED) {
    return breaks("end") || (breaks("seek-beyond/stuck") && trace->went_beyond);
  }
  if (state == VEXA_MEDIA_PLAYER_STATE_SEEKING) {
    return breaks("seek-states");
  }
  const bool goes_on = state == VEXA_MEDIA_PLAYER_STATE_PLAYING && trace->sought.exchange(false);
  return goes_on && breaks("seek-states/no-playing");
}

// One thread for all players.
std::unique_lock<std::mutex> turnOf() {
  static std::mutex& mutex = *new std::mutex();
  return breaks("callback-apart") ? std::unique_lock<std::mutex>(mutex)
                                  : std::unique_lock<std::mutex>();
}

void onState(void* context, VexaMediaPlayerState_e state) {
  const std::unique_lock<std::mutex> turn = turnOf();
  auto* const trace = static_cast<Trace*>(context);
  trace->finished = state == VEXA_MEDIA_PLAYER_STATE_FINISHED;
  if (isLost(trace, state)) {
    return;
  }
  trace->is_loading = state == VEXA_MEDIA_PLAYER_STATE_LOADING;
  trace->is_playing = state == VEXA_MEDIA_PLAYER_STATE_PLAYING;
  trace->is_buffering = state == VEXA_MEDIA_PLAYER_STATE_BUFFERING;
  showState(state);
  // The media, or the new position, are not there yet while a report is in progress.
  if (isSlow(state)) {
    sleepFor(100);
  }
  trace->to.state_changed(trace->to.context, state);
}

void onSeekDone(void* context) {
  auto* const trace = static_cast<Trace*>(context);
  trace->sought = true;
  --trace->seeks_open;
  trace->done_at = std::chrono::steady_clock::now();
  trace->to.seek_done(trace->to.context);
}

void onTracks(void* context, VexaMediaPlayerTrackType_e type) {
  const auto* const trace = static_cast<Trace*>(context);
  if (!breaks("load-order/tracks") || !trace->is_loading) {
    trace->to.track_info_changed(trace->to.context, type);
  }
}

void onError(void* context, VexaMediaError_e error, VexaMediaSubError_e sub_error) {
  auto* const trace = static_cast<Trace*>(context);
  trace->failed = true;
  trace->to.error(trace->to.context, error, sub_error);
}

void onMetaData(void* context, VexaMediaPlayerMetaData_t* data) {
  const auto* const trace = static_cast<Trace*>(context);
  const bool is_size = data->type == VEXA_MEDIA_PLAYER_META_DATA_VIDEO_SIZE;
  if (is_size && breaks("load-order")) {
    return;
  }
  if (is_size && breaks("video-size")) {
    std::swap(data->width, data->height);
  }
  data->duration += breaks("duration") ? 1 : 0;
  data->duration *= breaks("duration-unit") ? 1000 : 1;
  trace->to.meta_data(trace->to.context, data);
}

template <auto kMember, typename... Arguments>
void pass(void* context, Arguments... arguments) {
  const auto* const trace = static_cast<Trace*>(context);
  (trace->to.*kMember)(trace->to.context, arguments...);
}

}  // namespace

bool isLiving(VexaMediaPlayerHandle player) { return sim::urlPlayers().find(player) != nullptr; }

bool isLoaded(VexaMediaPlayerHandle handle) {
  sim::UrlPlayer* const player = sim::urlPlayers().find(handle);
  return player != nullptr && player->isLoaded();
}

Trace& traceOf(VexaMediaPlayerHandle player) {
  static std::mutex& mutex = *new std::mutex();
  static auto& traces = *new std::map<VexaMediaPlayerHandle, Trace>();
  std::lock_guard<std::mutex> lock(mutex);
  return traces[player];
}

VexaMediaPlayerCallbacks receiveFor(VexaMediaPlayerHandle player,
                                    const VexaMediaPlayerCallbacks& to) {
  using C = VexaMediaPlayerCallbacks;
  Trace* const trace = &traceOf(player);
  trace->to = to;
  return {trace,
          onState,
          onMetaData,
          onError,
          pass<&C::start_rate_changed, double>,
          onSeekDone,
          onTracks,
          pass<&C::add_text_cue_track, VexaMediaPlayerTextCueTrack_t*>,
          pass<&C::add_text_cue, VexaMediaPlayerTextCue_t*>,
          pass<&C::remove_text_cue_track, int>,
          pass<&C::drm_init_data, int, const char*, int, int>};
}

void setServerErrors(const std::string& url, Trace* trace) {
  static const struct {
    const char* name;
    const char* rule;
    int error;
  } rows[] = {{"/silent", "none", sim::kNeverLoads},
              {"/refused", "error-refused", VEXA_MEDIA_ERROR_CONNECTION},
              {"/media", "none", breaks("http-plays") ? VEXA_MEDIA_ERROR_CONNECTION : 0},
              {"/missing", "error-not-found", VEXA_MEDIA_ERROR_NOT_FOUND},
              {"/forbidden", "error-forbidden", VEXA_MEDIA_ERROR_NOT_PERMITTED},
              {"/no-media", "error-format", VEXA_MEDIA_ERROR_FORMAT},
              {"/page", "content-page", VEXA_MEDIA_ERROR_FORMAT},
              {"/empty", "none", breaks("content-empty") ? 0 : VEXA_MEDIA_ERROR_FORMAT},
              {"/mistyped", "content-type", 0},
              {"/cut", "none", breaks("content-cut/hang") ? sim::kNeverLoads : 0},
              {"sim:missing", "error-file", VEXA_MEDIA_ERROR_NOT_FOUND}};
  for (const auto& row : rows) {
    const std::string name = row.name;
    if (url.size() >= name.size() &&
        url.compare(url.size() - name.size(), name.size(), name) == 0) {
      trace->is_silent = row.error == sim::kNeverLoads;
      sim::setLoadError(url, breaks(row.rule) ? VEXA_MEDIA_ERROR_CONTENT : row.error);
    }
  }
}

void setServerContent(const std::string& url, Trace* trace) {
  const auto is_from = [&url](const char* name) { return url.find(name) != std::string::npos; };
  if (is_from("/damaged") && breaks("content-damaged")) {
    later(std::chrono::milliseconds(100), [trace] {
      for (int i = 0; i < 2; ++i) {
        trace->to.error(trace->to.context, VEXA_MEDIA_ERROR_CONTENT, VEXA_MEDIA_SUB_ERROR_NONE);
      }
    });
  }
  if (is_from("/cut") && breaks("content-cut")) {
    abort();
  }
  trace->had_half = trace->had_half || is_from("/truncated");
  if (is_from("/paced") && !breaks("slow-line")) {
    const bool has_end = !breaks("slow-line/stuck");
    sim::setStall(url, 1.5, has_end ? std::chrono::seconds(2) : std::chrono::minutes(1));
  }
}

void preferAudio(const std::string& language) {
  std::vector<VexaMediaPlayerTrackInfo_t> tracks = audioTracks();
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    tracks[i].selected = language.empty() ? i == 0 : language == tracks[i].language;
  }
  sim::setTracks(VEXA_MEDIA_PLAYER_TRACK_AUDIO, tracks);
}

void sleepFor(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace broken
