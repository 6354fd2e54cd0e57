// What a browser does with a page that pushes media: takes a file apart and feeds the player.
#ifndef APPS_PLAY_MSE_FEEDER_H_
#define APPS_PLAY_MSE_FEEDER_H_

#include <chrono>
#include <string>

#include "apps/play/mse_demuxer.h"
#include "interface/media_player.h"
#include "interface/mse_data_sink.h"

namespace play {

// Thread: the main thread.
class MseFeeder {
 public:
  // `player` is borrowed.
  explicit MseFeeder(vexa::IMediaPlayer* player);

  // Opens the file and describes its streams to the player. A sentence on failure, else empty.
  std::string open(const std::string& file, const EngineOptions& options);

  // Pushes frames until the player takes no more, the file ends, or a slice of time has passed.
  void feed();

  // True while `feed` has something to do now; else it waits for the player, or all is pushed.
  bool busy() const { return phase_ == Phase::kFeeding; }

  // True when the file, which was opened, has given no frame.
  bool isEmpty() const { return phase_ == Phase::kDone && statistics_.frames == 0; }

  // The player says that something has changed: what was refused is tried again.
  void retry();

  // Goes on with the key frame before `seconds`, where the player has been sent.
  void seek(double seconds);

  // Unit: seconds.
  double duration() const { return demuxer_.duration(); }
  double fedEnd() const { return fed_end_; }

  struct Statistics {
    int frames = 0;
    int refusals = 0;
    double longest_call = 0;  // Unit: seconds
  };
  const Statistics& statistics() const { return statistics_; }

 private:
  enum class Phase { kFeeding, kRefused, kDone };

  bool push();
  void markEnds();

  vexa::IMediaPlayer* const player_;
  vexa::IMseDataSink* const sink_;
  MseDemuxer demuxer_;
  Phase phase_ = Phase::kDone;
  bool has_frame_ = false;
  MseDemuxer::Frame frame_;  // the next one to push
  bool was_fed_[2] = {};
  double fed_end_ = -1;
  double refused_at_ = -1;  // position of the player. Unit: seconds
  Statistics statistics_;
};

}  // namespace play

#endif  // APPS_PLAY_MSE_FEEDER_H_
