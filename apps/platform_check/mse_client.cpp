#include "apps/platform_check/mse_client.h"

#include "apps/platform_check/annex_b.h"

namespace check {
namespace {

constexpr std::size_t kMostFrames = std::size_t{25} * 180;  // a queue of three minutes has no bound
constexpr std::size_t kMostBytes = 256u << 20;

Reports& to(void* context) { return *static_cast<Reports*>(context); }

// The frames of the file, or made-up ones for a platform that does not look into them.
std::vector<std::string> frames(const Options& options) {
  if (options.h264.empty()) {
    return std::vector<std::string>(75, std::string(64, '\1'));
  }
  std::vector<std::string> found = framesOf(options.h264);
  expect(found.size() >= kFewestFrames, "%zu frames in the file are too few", found.size());
  return found;
}

}  // namespace

VexaMsePlayerCallbacks mseCallbacksTo(Reports* reports) {
  return {
      reports,
      [](void* c, VexaMsePlayerState_e state) { to(c).add(Kind::kState, state); },
      [](void* c, VexaMediaError_e error, VexaMediaSubError_e) { to(c).add(Kind::kError, error); },
      [](void* c) { to(c).add(Kind::kFirstFrame); },
      [](void* c, VexaMsePlayerBufferState_e state) { to(c).add(Kind::kBuffer, state); },
      [](void* c) { to(c).add(Kind::kEnd); }};
}

MsePlayer::MsePlayer(const Options& options, std::function<void(const Report&)> on_report)
    : MsePlayer(options, Unregistered{}) {
  reports_.on_report = std::move(on_report);
  use(mseCallbacksTo(&reports_));
}

MsePlayer::MsePlayer(const Options& options, Unregistered) : frames_(frames(options)) {
  expect(vexa_mse_player_create(&handle_) == 0 && handle_ != nullptr, "no player was created");
}

void MsePlayer::use(const VexaMsePlayerCallbacks& callbacks) {
  expect(vexa_mse_player_register_callback(handle_, &callbacks) == 0,
         "register_callback was refused");
}

int MsePlayer::append(std::size_t index) {
  const VexaMseFrame frame = record(bytes(index).data(), index);
  return vexa_mse_player_append_frame(handle_, &frame);
}

VexaMseFrame MsePlayer::record(const void* data, std::size_t index) const {
  VexaMseFrame frame = {};
  frame.type = VEXA_MSE_FRAME_VIDEO;
  frame.data = static_cast<const unsigned char*>(data);
  frame.size = static_cast<uint32_t>(bytes(index).size());
  frame.timestamp = index * kFrameTime;
  return frame;
}

void MsePlayer::feed(std::size_t from, std::size_t until) {
  for (std::size_t i = from; i < until; ++i) {
    for (const Time then = now(); append(i) != 0;) {
      expect(secondsSince(then) < 5, "frame %zu was refused for 5 s", i);
      elapse(milliseconds(10));
    }
  }
}

std::size_t MsePlayer::fill(std::size_t from) {
  std::size_t bytes_taken = 0;
  std::size_t index = from;
  for (; append(index) == 0; ++index) {
    bytes_taken += bytes(index).size();
    expect(index - from < kMostFrames && bytes_taken < kMostBytes,
           "%zu frames were taken, and the queue is not full", index - from);
  }
  return index;
}

void MsePlayer::describe() {
  expect(vexa_mse_player_set_video_param(handle_, VEXA_MSE_CODEC_H264, 640, 360) == 0,
         "set_video_param refused codec %d", VEXA_MSE_CODEC_H264);
}

void MsePlayer::start() {
  const std::size_t before = reports_.count(Kind::kState, VEXA_MSE_PLAYER_STATE_PLAYING);
  expect(vexa_mse_player_start(handle_) == 0, "start was refused");
  reports_.await("state 2", Kind::kState, VEXA_MSE_PLAYER_STATE_PLAYING, before + 1);
}

void MsePlayer::play() {
  describe();
  feed(0, kFirstFrames);
  start();
}

double MsePlayer::position() {
  double seconds = -1;
  expect(vexa_mse_player_get_position(handle_, &seconds) == 0, "get_position failed");
  return seconds;
}

}  // namespace check
