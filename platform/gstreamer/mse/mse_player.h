// One MSE player: what the browser pushes, played.
#ifndef PLATFORM_GSTREAMER_MSE_MSE_PLAYER_H_
#define PLATFORM_GSTREAMER_MSE_MSE_PLAYER_H_

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "base/mutex.h"
#include "platform/gstreamer/base/event_loop.h"
#include "platform/gstreamer/base/gst_ref.h"
#include "platform/gstreamer/mse/mse_stream.h"
#include "platform/gstreamer/screen/screen.h"
#include "vexa_mse_engine.h"

namespace vexa_gst {

// Threads:
//   callers     every public operation; they queue frames and post, and never wait for the pipeline
//   event loop  the only thread that changes the pipeline, and the only one that reports
//   streaming   take frames out of the queues, decode, post messages
//
// The mutex guards what callers and the event loop share. It is never held during a report, during
// a wait or during a call into the pipeline: such a call may wait for a streaming thread, and that
// thread may wait for the mutex. What only the event loop uses has no lock.
//
// Playback holds while a queue is short (`is_buffering_`), which the browser does not see.
class MsePlayer : public std::enable_shared_from_this<MsePlayer> {
 public:
  // Null when the framework or the event thread cannot be started.
  static std::shared_ptr<MsePlayer> create();

  MsePlayer();
  MsePlayer(const MsePlayer&) = delete;
  MsePlayer& operator=(const MsePlayer&) = delete;

  // Ends playback and reports. No report begins after this has returned. Once, before the end.
  void shutdown();

  // The operations of the engine contract; true is success.
  bool registerCallbacks(const VexaMsePlayerCallbacks& callbacks);
  bool start();
  bool pause();
  bool stop();
  bool seek(uint64_t milliseconds);
  bool setVolume(int percent);
  bool getPosition(double* seconds);
  bool setAudioParam(int codec, int rate, int channels);
  bool setVideoParam(int codec, int width, int height);
  bool append(const VexaMseFrame& frame);
  bool setEndOfStream();
  bool setVideoRect(const VexaRect& rect);

 private:
  using Clock = std::chrono::steady_clock;
  using Report = std::function<void(const VexaMsePlayerCallbacks&)>;

  // --- Reports (mse_player.cpp) ---
  void emit(Report report);
  void reportState(VexaMsePlayerState_e state);

  // --- Commands, on the event thread (mse_player.cpp) ---
  unsigned flushStreams(std::optional<GstClockTime> target);
  void resumeStreams(unsigned generation);
  void stopNow();
  void seekTo(GstClockTime target);

  // --- Decisions, on the event thread (mse_player_flow.cpp) ---
  void requestUpdate();
  void update();
  void completeBranches();
  void buildBranch(MseStream* stream, unsigned generation);
  void disableStream(MseStream* stream, unsigned generation);
  void dropBranch(MseStream* stream);
  void removeBranch(MseStream* stream);
  void updateBuffering();
  void reportEnough();
  void applyPlayState();
  void finishWithoutBranches();
  void onTick();

  // --- Messages of the pipeline (mse_player_flow.cpp) ---
  static GstBusSyncReply onBusMessage(GstBus* bus, GstMessage* message, gpointer player);
  void handleMessage(unsigned generation, GstMessage* message);
  void onPrerolled(unsigned generation);
  void onEndOfStream();
  void onError(unsigned generation, GstMessage* message);

  bool hasBranch() { return video_.state().has_branch || audio_.state().has_branch; }
  std::array<MseStream*, 2> streams() { return {&video_, &audio_}; }

  const GstRef<GstElement> pipeline_;  // empty but for the branches of fed streams
  EventLoop loop_;
  Screen screen_;
  MseStream video_;
  MseStream audio_;
  std::atomic<bool> update_requested_{false};
  // Counts seeks and stops, by the caller's clock: what belongs to an earlier one is late.
  std::atomic<unsigned> generation_{0};

  vexa::Mutex mutex_;
  VexaMsePlayerCallbacks callbacks_ VEXA_GUARDED_BY(mutex_){};
  // Of a seek whose first frame is not there yet.
  std::optional<GstClockTime> awaited_position_ VEXA_GUARDED_BY(mutex_);
  std::optional<GstClockTime> last_position_ VEXA_GUARDED_BY(mutex_);  // none before a frame

  // Event thread only.
  GstRef<GstElement> volume_element_;
  int volume_ = 100;
  GstClockTime start_ = 0;  // where the pipeline's present time begins
  bool wants_play_ = false;
  bool is_buffering_ = true;
  bool pipeline_playing_ = false;  // the pipeline has been set to PLAYING
  bool has_ended_ = false;
  bool enough_reported_ = false;
  bool first_frame_reported_ = false;
  std::optional<VexaMsePlayerState_e> reported_;
  std::optional<Clock::time_point> stalled_since_;
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_MSE_MSE_PLAYER_H_
