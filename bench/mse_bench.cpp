// What a frame costs on its way through the MSE player, beside the engine's call underneath with
// the record filled by hand, and beside handing the same frame to a media framework's queue.
#include <gst/app/gstappsrc.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "bench/ratio_reporter.h"
#include "interface/media_player.h"
#include "interface/mse_data_sink.h"
#include "vexa_mse_engine.h"

namespace {

std::atomic<unsigned long> allocations{0};

// A picture of a stream of 3 Mbit/s. Unit: bytes.
constexpr unsigned int kFrameSize = 16384;

// As a browser calls: through the table, with nothing known about what is behind it.
class Player {
 public:
  Player() : player_(vexa::IMediaPlayer::create(0, vexa::LOAD_TYPE_MSE)) {}

  vexa::IMediaPlayer* operator->() const {
    vexa::IMediaPlayer* volatile shown = player_.get();
    return shown;
  }
  vexa::IMseDataSink* sink() const {
    vexa::IMseDataSink* volatile shown = player_->attachMSEDataSink();
    return shown;
  }

 private:
  const std::unique_ptr<vexa::IMediaPlayer> player_;
};

void bareAppendFrame(benchmark::State& state) {
  VexaMsePlayerHandle engine = nullptr;
  vexa_mse_player_create(&engine);
  const std::vector<unsigned char> bytes(kFrameSize);
  unsigned int milliseconds = 0;
  for (auto _ : state) {
    VexaMseFrame frame = {};
    frame.type = VEXA_MSE_FRAME_VIDEO;
    frame.data = bytes.data();
    frame.size = kFrameSize;
    frame.timestamp = milliseconds++ * uint64_t{1000000};
    benchmark::DoNotOptimize(vexa_mse_player_append_frame(engine, &frame));
  }
}
BENCHMARK(bareAppendFrame);

void appendFrame(benchmark::State& state) {
  const Player player;
  vexa::IMseDataSink* const sink = player.sink();
  const std::vector<unsigned char> bytes(kFrameSize);
  unsigned int milliseconds = 0;
  const unsigned long before = allocations;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        sink->appendFrame(bytes.data(), kFrameSize, milliseconds++, 0, nullptr));
  }
  state.counters["allocations"] = static_cast<double>(allocations - before);
}
BENCHMARK(appendFrame);

// A pipeline that does nothing with what is pushed, and drops what it has not come to: pushing
// never waits.
class Pipeline {
 public:
  Pipeline() {
    gst_init(nullptr, nullptr);
    pipeline_ =
        gst_parse_launch("appsrc name=source leaky-type=downstream ! fakesink sync=false", nullptr);
    source_ = gst_bin_get_by_name(GST_BIN(pipeline_), "source");
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
  }
  ~Pipeline() {
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(source_);
    gst_object_unref(pipeline_);
  }
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  GstAppSrc* source() const { return GST_APP_SRC(source_); }

 private:
  GstElement* pipeline_;
  GstElement* source_;
};

// Handing a frame over as it comes from a browser: its bytes are only lent.
void gstPushFrame(benchmark::State& state) {
  const Pipeline pipeline;
  const std::vector<unsigned char> bytes(kFrameSize);
  for (auto _ : state) {
    GstBuffer* const frame = gst_buffer_new_memdup(bytes.data(), kFrameSize);
    gst_app_src_push_buffer(pipeline.source(), frame);
  }
}
BENCHMARK(gstPushFrame);

// The same without the copy: one buffer again and again.
void gstPushReadyBuffer(benchmark::State& state) {
  const Pipeline pipeline;
  GstBuffer* const frame = gst_buffer_new_allocate(nullptr, kFrameSize, nullptr);
  for (auto _ : state) {
    gst_app_src_push_buffer(pipeline.source(), gst_buffer_ref(frame));
  }
  gst_buffer_unref(frame);
}
BENCHMARK(gstPushReadyBuffer);

void bareGetPosition(benchmark::State& state) {
  VexaMsePlayerHandle engine = nullptr;
  vexa_mse_player_create(&engine);
  double seconds = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vexa_mse_player_get_position(engine, &seconds));
  }
}
BENCHMARK(bareGetPosition);

void getCurrentPosition(benchmark::State& state) {
  const Player player;
  vexa::IMediaPlayer* const called = player.operator->();
  double seconds = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(called->getCurrentPosition(&seconds));
  }
}
BENCHMARK(getCurrentPosition);

}  // namespace

// Counts what this program and the library allocate; the framework has an allocator of its own.
// Not inline: the compiler would see memory of `operator new` given to `free`, and warn.
[[gnu::noinline]] void* operator new(std::size_t size) {
  ++allocations;
  if (void* const memory = std::malloc(size)) {
    return memory;
  }
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* memory) noexcept { std::free(memory); }
[[gnu::noinline]] void operator delete(void* memory, std::size_t /*size*/) noexcept {
  std::free(memory);
}

int main(int argc, char** argv) {
  return bench::run(argc, argv,
                    {
                        {"appendFrame", "bareAppendFrame", 2.6},
                        {"appendFrame", "gstPushFrame", 1.0 / 30},
                        {"appendFrame", "gstPushReadyBuffer", 0.0},
                        {"getCurrentPosition", "bareGetPosition", 0.0},
                    });
}
