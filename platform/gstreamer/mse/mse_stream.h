// One stream of pushed frames: its queue, and the branch of the pipeline that plays it.
#ifndef PLATFORM_GSTREAMER_MSE_MSE_STREAM_H_
#define PLATFORM_GSTREAMER_MSE_MSE_STREAM_H_

#include <gst/app/gstappsrc.h>

#include <atomic>
#include <functional>
#include <mutex>

#include "platform/gstreamer/base/gst_ref.h"
#include "platform/gstreamer/mse/mse_frame.h"
#include "platform/gstreamer/mse/mse_queue.h"

namespace vexa_gst {

// A branch is `appsrc ! decodebin ! tail`. The first two, the head, follow the format of the
// frames; the tail, with the sink at its end, stays. Frames wait in the queue and enter `appsrc`
// one at a time, when it asks: what is behind the queue is bounded by the sink's pace.
//
// Threads:
//   feeding    `describe`, `append`, `hold`, `markEnd`; nothing there waits for the pipeline
//   streaming  `feed` and the pad callbacks
//   event      everything that touches the branch as a whole
// `mutex_` guards the queue and the flags around it, never a call into the pipeline.
class MseStream {
 public:
  // `changed` runs on any thread when `state` may answer differently, and must only pass the word
  // on. `max_bytes`: the bound of the queue.
  MseStream(VexaMseFrameType_e kind, size_t max_bytes, std::function<void()> changed);
  MseStream(const MseStream&) = delete;
  MseStream& operator=(const MseStream&) = delete;

  // What the player's decisions rest on.
  struct State {
    Fill fill = Fill::kEmpty;
    bool is_expected = false;  // described or fed
    bool is_end_marked = false;
    bool wants_branch = false;   // there are frames, but nothing that plays them
    bool wants_head = false;     // the frames to come have another format
    bool wants_restart = false;  // there are frames behind an end that the branch has heard of
    bool has_branch = false;
    bool has_output = false;  // decoded since the branch was built or flushed
    bool was_fed = false;     // frames have come since the last `hold`
  };
  State state();

  // --- Feeding ---

  // False for a codec that is not played as a stream of this kind.
  bool describe(int engine_codec, int rate, int channels);

  // False when the queue is full, or for a frame without bytes.
  bool append(const VexaMseFrame& frame);

  // Drops what is queued. Frames that come from now on wait for `release`.
  void hold();

  // No frames follow. The next frame takes it back.
  void markEnd();

  // --- Event thread ---

  // Builds the branch for the frame in front, into a pipeline that is paused. Owns: `tail`, a
  // floating element, which becomes a part of it. The stream's time begins at `start`.
  bool build(GstBin* pipeline, GstElement* tail, GstClockTime start);

  // Replaces the head by one for the frame in front.
  bool rebuildHead(GstClockTime start);

  // Empties the branch, which goes on at `start`. False when it is not complete enough for that:
  // it is then to be removed.
  bool flushTo(GstClockTime start);

  // Takes the branch out of the pipeline.
  void remove();

  // Drops frames from now on, the present ones included, until `hold` or a new description.
  void giveUp();

  // Ends `hold`.
  void release();

  // True for messages of the branch.
  bool owns(GstObject* source) const;

 private:
  static void onNeedData(GstAppSrc* source, guint length, gpointer stream);
  static gboolean onSeekData(GstAppSrc* source, guint64 offset, gpointer stream);
  static void onPadAdded(GstElement* decoder, GstPad* pad, gpointer entry);
  static GstPadProbeReturn onDecoded(GstPad* pad, GstPadProbeInfo* info, gpointer stream);

  bool addHead(GstClockTime start);
  void removeHead();
  void feed();
  bool acceptFormat(const VexaMseFrame& frame);
  bool enqueue(const VexaMseFrame& frame);
  bool noteFill();

  const VexaMseFrameType_e kind_;
  const std::function<void()> changed_;

  // Held from the moment a frame leaves the queue until it is in `appsrc`, for their order. Taken
  // before `mutex_`.
  std::mutex feed_mutex_;

  std::mutex mutex_;
  MseDescription description_;
  bool is_format_known_ = false;
  GstRef<GstCaps> format_;  // of the frames that come in
  MseQueue queue_;
  Fill noted_fill_ = Fill::kEmpty;
  bool was_fed_ = false;
  bool is_held_ = false;
  bool is_given_up_ = false;
  bool is_end_marked_ = false;
  bool is_end_sent_ = false;  // the pipeline has heard of the end
  bool is_hungry_ = false;    // `appsrc` has asked and got nothing
  bool wants_head_ = false;
  GstRef<GstElement> source_;  // `appsrc`; null without a head
  GstRef<GstCaps> head_format_;

  std::atomic<bool> is_draining_{false};  // the head is playing out what is in it
  std::atomic<bool> has_output_{false};

  // Event thread only.
  GstRef<GstElement> bin_;
  GstRef<GstElement> decoder_;
  GstRef<GstPad> entry_;  // of the tail
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_MSE_MSE_STREAM_H_
