// How long media from a server take to their first frame, next to the bare framework underneath:
// playbin3 with the same flags, whose frames nobody sees. From the call to the preroll, where the
// first frame is decoded and ready to be shown.
//
// VEXA_BENCH_URL names the media, for instance the clip that ./play.sh makes (build/clip.mp4),
// on a server that serves ranges:
//   VEXA_BENCH_URL=http://127.0.0.1:8000/clip.mp4 build/release/bench/first_frame_bench
// Single loads differ by more than the ratio's limit: the two take turns 201 times (a minute), and
// the lower quartiles count, for what disturbs a load only makes it longer.
#include <gst/gst.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/ratio_reporter.h"
#include "vexa_media_engine.h"

namespace {

constexpr std::chrono::seconds kPatience{20};

// Both the framework and the server have work left when a pipeline is gone.
constexpr std::chrono::milliseconds kRest{30};

const char* url() { return getenv("VEXA_BENCH_URL"); }

// Waits for the state in which the media are loaded, or for an error.
class Loading {
 public:
  void report(VexaMediaPlayerState_e state) {
    const std::lock_guard<std::mutex> lock(mutex_);
    is_loaded_ = is_loaded_ || state == VEXA_MEDIA_PLAYER_STATE_LOADED;
    has_failed_ = has_failed_ || state == VEXA_MEDIA_PLAYER_STATE_ERROR;
    changed_.notify_all();
  }

  bool await() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, kPatience, [this] { return is_loaded_ || has_failed_; });
    return is_loaded_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool is_loaded_ = false;
  bool has_failed_ = false;
};

// The contract demands a function in every place.
VexaMediaPlayerCallbacks callbacksFor(Loading* loading) {
  VexaMediaPlayerCallbacks all = {};
  all.context = loading;
  all.state_changed = [](void* context, VexaMediaPlayerState_e state) {
    static_cast<Loading*>(context)->report(state);
  };
  all.meta_data = [](void*, VexaMediaPlayerMetaData_t*) {};
  all.error = [](void*, VexaMediaError_e, VexaMediaSubError_e) {};
  all.start_rate_changed = [](void*, double) {};
  all.seek_done = [](void*) {};
  all.track_info_changed = [](void*, VexaMediaPlayerTrackType_e) {};
  all.add_text_cue_track = [](void*, VexaMediaPlayerTextCueTrack_t*) {};
  all.add_text_cue = [](void*, VexaMediaPlayerTextCue_t*) {};
  all.remove_text_cue_track = [](void*, int) {};
  all.drm_init_data = [](void*, int, const char*, int, int) {};
  return all;
}

void asLoads(benchmark::internal::Benchmark* loads) {
  loads->Iterations(1)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->ComputeStatistics(bench::kLowerQuartile, bench::lowerQuartile);
}

void platform(benchmark::State& state) {
  static VexaMediaInitParam param = {};
  static const int initialised = vexa_media_init(&param);
  benchmark::DoNotOptimize(initialised);
  for (auto _ : state) {
    Loading loading;
    VexaMediaPlayerHandle player = nullptr;
    vexa_media_player_create(&player);
    const VexaMediaPlayerCallbacks callbacks = callbacksFor(&loading);
    vexa_media_player_register_callback(player, &callbacks);
    vexa_media_player_load(player, url());
    if (!loading.await()) {
      state.SkipWithError("the platform does not load it");
      break;
    }
    state.PauseTiming();
    vexa_media_player_destroy(player);
    std::this_thread::sleep_for(kRest);
    state.ResumeTiming();
  }
}
BENCHMARK(platform)->Apply(asLoads);

void bareFramework(benchmark::State& state) {
  constexpr int kPlayFlags = 0x297;  // as the platform's
  gst_init(nullptr, nullptr);
  for (auto _ : state) {
    GstElement* const pipeline = gst_element_factory_make("playbin3", nullptr);
    g_object_set(pipeline, "uri", url(), "flags", kPlayFlags, "video-sink",
                 gst_element_factory_make("fakesink", nullptr), "audio-sink",
                 gst_element_factory_make("fakesink", nullptr), nullptr);
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    const GstClockTime patience = GST_SECOND * static_cast<GstClockTime>(kPatience.count());
    if (gst_element_get_state(pipeline, nullptr, nullptr, patience) != GST_STATE_CHANGE_SUCCESS) {
      state.SkipWithError("the framework does not load it");
      break;
    }
    state.PauseTiming();
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    std::this_thread::sleep_for(kRest);
    state.ResumeTiming();
  }
}
BENCHMARK(bareFramework)->Apply(asLoads);

}  // namespace

int main(int argc, char** argv) {
  if (url() == nullptr) {
    fprintf(stderr, "first_frame_bench: VEXA_BENCH_URL names no media\n");
    return 2;
  }
  // Before the caller's arguments, which count where both set the same.
  std::vector<char*> arguments(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=201";
  std::string alternating = "--benchmark_enable_random_interleaving=true";
  std::string brief = "--benchmark_report_aggregates_only=true";
  arguments.insert(arguments.begin() + 1, {repetitions.data(), alternating.data(), brief.data()});
  return bench::run(static_cast<int>(arguments.size()), arguments.data(),
                    {{"platform", "bareFramework", 1.05}});
}
