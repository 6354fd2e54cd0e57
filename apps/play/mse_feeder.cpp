#include "apps/play/mse_feeder.h"

#include <algorithm>
#include <cmath>

namespace play {
namespace {

using Clock = std::chrono::steady_clock;

// How long keys and events may wait for a round of feeding.
constexpr std::chrono::milliseconds kSlice{20};

// Playback that has moved so far has made room. Unit: seconds.
constexpr double kRoomStep = 0.25;

unsigned int flagOf(MseKind kind) { return kind == kMseAudio ? vexa::kMseFrameAudio : 0; }

}  // namespace

MseFeeder::MseFeeder(vexa::IMediaPlayer* player)
    : player_(player), sink_(player->attachMSEDataSink()) {}

std::string MseFeeder::open(const std::string& file, const EngineOptions& options) {
  std::string trouble = demuxer_.open(file, options);
  if (!trouble.empty()) {
    return trouble;
  }
  if (sink_ == nullptr || sink_->open() != 0) {
    return "the player cannot be fed";
  }
  const MseDemuxer::Stream& video = demuxer_.stream(kMseVideo);
  const MseDemuxer::Stream& audio = demuxer_.stream(kMseAudio);
  if (video.index >= 0 && sink_->setVideoParam(video.codec, video.width, video.height) != 0) {
    return "the player refuses its video";
  }
  if (audio.index >= 0 && sink_->setAudioParam(audio.codec, audio.rate, audio.channels) != 0) {
    return "the player refuses its sound";
  }
  phase_ = Phase::kFeeding;
  return {};
}

void MseFeeder::feed() {
  if (phase_ == Phase::kRefused) {
    double position = 0;
    if (player_->getCurrentPosition(&position) == 0 &&
        std::fabs(position - refused_at_) >= kRoomStep) {
      retry();
    }
  }
  const Clock::time_point end = Clock::now() + kSlice;
  while (phase_ == Phase::kFeeding && Clock::now() < end) {
    if (!has_frame_) {
      has_frame_ = demuxer_.next(&frame_);
    }
    if (!has_frame_) {
      markEnds();
    } else if (push()) {
      has_frame_ = false;
    } else {
      phase_ = Phase::kRefused;
      if (player_->getCurrentPosition(&refused_at_) != 0) {
        refused_at_ = -1;
      }
    }
  }
}

bool MseFeeder::push() {
  was_fed_[frame_.kind] = true;
  const Clock::time_point start = Clock::now();
  const int result =
      sink_->appendFrame(frame_.bytes.data(), static_cast<unsigned int>(frame_.bytes.size()),
                         frame_.milliseconds, flagOf(frame_.kind), nullptr);
  const std::chrono::duration<double> took = Clock::now() - start;
  statistics_.longest_call = std::max(statistics_.longest_call, took.count());
  if (result != 0) {
    ++statistics_.refusals;
    return false;
  }
  ++statistics_.frames;
  fed_end_ = std::max(fed_end_, frame_.milliseconds / 1000.0);
  return true;
}

// A mark for a kind that was never fed would keep the player from ever ending.
void MseFeeder::markEnds() {
  phase_ = Phase::kDone;
  for (const MseKind kind : {kMseVideo, kMseAudio}) {
    if (was_fed_[kind]) {
      sink_->appendFrame(nullptr, 0, 0, vexa::kMseFrameEndOfStream | flagOf(kind), nullptr);
    }
  }
}

void MseFeeder::retry() {
  if (phase_ == Phase::kRefused) {
    phase_ = Phase::kFeeding;
  }
}

void MseFeeder::seek(double seconds) {
  has_frame_ = false;
  fed_end_ = -1;
  // The player goes to whole seconds. A file that cannot be searched has no more frames to give.
  phase_ = Phase::kFeeding;
  if (!demuxer_.seek(std::floor(seconds))) {
    markEnds();
  }
}

}  // namespace play
