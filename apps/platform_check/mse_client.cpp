#include "apps/platform_check/mse_client.h"

#include <cmath>
#include <utility>

#include "apps/platform_check/annex_b.h"

namespace check {
namespace {

constexpr double kLongest = 180e9;  // a queue of three minutes has no bound. Unit: nanoseconds.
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

// --- Frames ---

MseFeed::MseFeed(VexaMseFrameType_e type, std::vector<std::string> frames, double frame_time)
    : type_(type), frames_(std::move(frames)), frame_time_(frame_time) {}

int MseFeed::append(std::size_t index) {
  const VexaMseFrame frame = record(bytes(index).data(), index);
  return vexa_mse_player_append_frame(player_, &frame);
}

VexaMseFrame MseFeed::record(const void* data, std::size_t index) const {
  VexaMseFrame frame = {};
  frame.type = type_;
  frame.data = static_cast<const unsigned char*>(data);
  frame.size = static_cast<uint32_t>(bytes(index).size());
  frame.timestamp = static_cast<uint64_t>(static_cast<double>(index) * frame_time_);
  return frame;
}

std::size_t MseFeed::indexAt(double seconds) const {
  return static_cast<std::size_t>(std::ceil(seconds * 1e9 / frame_time_));
}

void MseFeed::feed(std::size_t from, std::size_t until) {
  for (std::size_t i = from; i < until; ++i) {
    for (const Time then = now(); append(i) != 0;) {
      expect(secondsSince(then) < 5, "frame %zu of kind %d was refused for 5 s", i, type_);
      elapse(milliseconds(10));
    }
  }
}

std::size_t MseFeed::fill(std::size_t from) {
  std::size_t bytes_taken = 0;
  std::size_t index = from;
  for (; append(index) == 0; ++index) {
    bytes_taken += bytes(index).size();
    expect(static_cast<double>(index - from) * frame_time_ < kLongest && bytes_taken < kMostBytes,
           "%zu frames of kind %d were taken, and the queue is not full", index - from, type_);
  }
  return index;
}

// --- The player ---

MsePlayer::MsePlayer(const Options& options, std::function<void(const Report&)> on_report)
    : MsePlayer(options, Unregistered{}) {
  reports_.on_report = std::move(on_report);
  use(mseCallbacksTo(&reports_));
}

MsePlayer::MsePlayer(const Options& options, Unregistered)
    : video_(VEXA_MSE_FRAME_VIDEO, frames(options), static_cast<double>(kFrameTime)) {
  expect(vexa_mse_player_create(&handle_) == 0 && handle_ != nullptr, "no player was created");
  video_.setPlayer(handle_);
}

void MsePlayer::use(const VexaMsePlayerCallbacks& callbacks) {
  expect(vexa_mse_player_register_callback(handle_, &callbacks) == 0,
         "register_callback was refused");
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

void MsePlayer::pause() {
  const std::size_t before = reports_.count(Kind::kState, VEXA_MSE_PLAYER_STATE_PAUSED);
  expect(vexa_mse_player_pause(handle_) == 0, "pause was refused");
  reports_.await("state 3", Kind::kState, VEXA_MSE_PLAYER_STATE_PAUSED, before + 1);
}

double MsePlayer::position() {
  double seconds = -1;
  expect(vexa_mse_player_get_position(handle_, &seconds) == 0, "get_position failed");
  return seconds;
}

}  // namespace check
