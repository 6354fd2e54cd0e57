// One stream of pushed frames: its queue, and the branch of the pipeline that plays it.
#ifndef PLATFORM_GSTREAMER_MSE_MSE_STREAM_H_
#define PLATFORM_GSTREAMER_MSE_MSE_STREAM_H_

#include <gst/app/gstappsrc.h>

#include <atomic>
#include <functional>

#include "base/mutex.h"
#include "platform/gstreamer/base/gst_ref.h"
#include "platform/gstreamer/mse/mse_frame.h"
#include "platform/gstreamer/mse/mse_queue.h"

namespace vexa_gst {

// A branch is `appsrc ! decodebin ! sink bin`. The first two follow the format of the frames; the
// sink bin stays. Frames wait in the queue and enter `appsrc` one at a time, when it needs data:
// what has left the queue is bounded by the sink's pace.
//
// Threads:
//   feeding    `describe`, `append`, `flush`, `markEnd`; nothing there waits for the pipeline
//   streaming  `feed` and the pad callbacks
//   event      everything that touches the branch as a whole
// `mutex_` guards the queue and the flags around it, never a call into the pipeline.
class MseStream {
 public:
  // `changed` runs on any thread when the result of `state` may differ, and must only post a task.
  // `max_bytes`: the bound of the queue.
  MseStream(VexaMseFrameType_e kind, size_t max_bytes, std::function<void()> changed);
  MseStream(const MseStream&) = delete;
  MseStream& operator=(const MseStream&) = delete;

  // What the player's decisions rest on.
  struct State {
    Fill fill = Fill::kEmpty;
    bool is_expected = false;  // described or fed
    bool is_end_marked = false;
    bool wants_branch = false;   // there are frames, but nothing that plays them
    bool wants_decoder = false;  // the frames to come have another format
    bool wants_restart = false;  // there are frames after an EOS that the branch has received
    bool has_branch = false;
    bool has_output = false;  // decoded since the branch was built or flushed
    bool was_fed = false;     // frames have come since the last `flush`
  };
  State state();

  // --- Feeding ---

  // False for a codec that is not played as a stream of this kind.
  bool describe(int engine_codec, int rate, int channels);

  // False when the queue is full, or for a frame without bytes.
  bool append(const VexaMseFrame& frame);

  // Drops what is queued. Frames that come from now on wait for `resume`.
  void flush();

  // Not described any more: what comes next may be without this kind.
  void forgetDescription();

  // No frames follow. The next frame takes it back.
  void markEnd();

  // --- Event thread ---

  // Builds the branch for the frame in front, into a pipeline that is paused. Owns: `sink_bin`, a
  // floating element, which becomes a part of it. The stream's time begins at `start`.
  bool build(GstBin* pipeline, GstElement* sink_bin, GstClockTime start);

  // Replaces source and decoder by ones for the frame in front.
  bool rebuildDecoder(GstClockTime start);

  // Empties the branch, which goes on at `start`. False when it is not complete enough for that:
  // it is then to be removed.
  bool flushBranch(GstClockTime start);

  // Takes the branch out of the pipeline.
  void remove();

  // Drops frames from now on, the present ones included, until `flush` or a new description.
  void disable();

  // Ends `flush`.
  void resume();

  // True for messages of the branch.
  bool owns(GstObject* source) const;

 private:
  static void onNeedData(GstAppSrc* source, guint length, gpointer stream);
  static gboolean onSeekData(GstAppSrc* source, guint64 offset, gpointer stream);
  static void onPadAdded(GstElement* decoder, GstPad* pad, gpointer entry);
  static GstPadProbeReturn onDecoded(GstPad* pad, GstPadProbeInfo* info, gpointer stream);

  bool addDecoder(GstClockTime start);
  void removeDecoder();
  void feed() VEXA_EXCLUDES(feed_mutex_, mutex_);
  bool acceptFormat(const VexaMseFrame& frame) VEXA_REQUIRES(mutex_);
  bool enqueue(uint64_t timestamp) VEXA_REQUIRES(mutex_);
  bool noteFill() VEXA_REQUIRES(mutex_);

  const VexaMseFrameType_e kind_;
  const std::function<void()> changed_;

  // Held from the moment a frame leaves the queue until it is in `appsrc`, for their order.
  vexa::Mutex feed_mutex_ VEXA_ACQUIRED_BEFORE(mutex_);

  vexa::Mutex mutex_;
  MseDescription description_ VEXA_GUARDED_BY(mutex_);
  bool is_format_known_ VEXA_GUARDED_BY(mutex_) = false;
  ParsedFrame frame_ VEXA_GUARDED_BY(mutex_);       // the latest one
  GstRef<GstCaps> format_ VEXA_GUARDED_BY(mutex_);  // of the frames that come in
  MseQueue queue_ VEXA_GUARDED_BY(mutex_);
  Fill noted_fill_ VEXA_GUARDED_BY(mutex_) = Fill::kEmpty;
  bool was_fed_ VEXA_GUARDED_BY(mutex_) = false;
  bool is_flushing_ VEXA_GUARDED_BY(mutex_) = false;
  bool is_disabled_ VEXA_GUARDED_BY(mutex_) = false;
  bool is_end_marked_ VEXA_GUARDED_BY(mutex_) = false;
  bool is_end_sent_ VEXA_GUARDED_BY(mutex_) = false;  // the pipeline has received EOS
  bool needs_data_ VEXA_GUARDED_BY(mutex_) = false;   // `appsrc` is starved
  bool wants_decoder_ VEXA_GUARDED_BY(mutex_) = false;
  GstRef<GstElement> source_ VEXA_GUARDED_BY(mutex_);  // `appsrc`; null without a decoder
  GstRef<GstCaps> decoder_format_ VEXA_GUARDED_BY(mutex_);

  std::atomic<bool> is_draining_{false};  // the decoder is playing out what is in it
  std::atomic<bool> has_output_{false};

  // Event thread only.
  GstRef<GstElement> bin_;
  GstRef<GstElement> decoder_;
  GstRef<GstPad> entry_;  // of the sink_bin
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_MSE_MSE_STREAM_H_
