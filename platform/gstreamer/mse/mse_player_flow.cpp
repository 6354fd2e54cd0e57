// What an MSE player makes of its queues and of its pipeline's messages. All on the event thread.
#include <algorithm>
#include <utility>

#include "platform/gstreamer/base/audio_sink.h"
#include "platform/gstreamer/base/error_map.h"
#include "platform/gstreamer/mse/mse_player.h"

namespace vexa_gst {

namespace {

// A stream whose frames yield nothing for so long no longer holds the others up.
constexpr std::chrono::seconds kOutputPatience{2};

// `audioconvert ! audioresample ! volume ! sink`, floating. Null when plugins are missing.
GstElement* makeAudioTail(GstRef<GstElement>* volume) {
  GstRef<GstElement> convert = makeElement("audioconvert");
  GstRef<GstElement> resample = makeElement("audioresample");
  GstRef<GstElement> sink = makeAudioSink();
  *volume = makeElement("volume");
  if (convert == nullptr || resample == nullptr || sink == nullptr || *volume == nullptr) {
    return nullptr;
  }
  GstElement* const bin = gst_bin_new(nullptr);
  gst_bin_add_many(GST_BIN(bin), convert.get(), resample.get(), volume->get(), sink.get(), nullptr);
  gst_element_link_many(convert.get(), resample.get(), volume->get(), sink.get(), nullptr);
  GstRef<GstPad> input(gst_element_get_static_pad(convert.get(), "sink"));
  gst_element_add_pad(bin, gst_ghost_pad_new("sink", input.get()));
  return bin;
}

}  // namespace

// --- Decisions ---

// From any thread; many requests make one evaluation.
void MsePlayer::requestEvaluation() {
  if (evaluation_requested_.exchange(true)) {
    return;
  }
  loop_.post([this] {
    evaluation_requested_ = false;
    evaluate();
  });
}

void MsePlayer::evaluate() {
  completeBranches();
  decideBuffering();
  announceEnough();
  applyPlayState();
  finishWithoutPictures();
}

void MsePlayer::completeBranches() {
  const unsigned timeline = timeline_;
  for (MseStream* stream : streams()) {
    MseStream::State state = stream->state();
    if (state.wants_restart) {
      // Its sink has played the end and takes nothing more: a new branch, at the same time.
      removeBranch(stream);
      state = stream->state();
      if (std::exchange(has_ended_, false)) {
        reported_.reset();
      }
    }
    if (state.wants_branch) {
      buildBranch(stream, timeline);
    } else if (state.wants_head && !stream->rebuildHead(start_)) {
      removeBranch(stream);
      giveUp(stream, timeline);
    }
  }
}

// What was fed on `timeline` cannot be played. Frames that came with a seek since then are others.
void MsePlayer::giveUp(MseStream* stream, unsigned timeline) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (timeline == timeline_) {
    stream->giveUp();
  }
}

// The pipeline is held meanwhile, so that the new branch begins together with the other one.
void MsePlayer::buildBranch(MseStream* stream, unsigned timeline) {
  is_buffering_ = true;
  applyPlayState();
  GstElement* tail = nullptr;
  if (stream == &video_) {
    tail = screen_.makeSink();
  } else {
    tail = makeAudioTail(&volume_element_);
    if (tail != nullptr) {
      g_object_set(volume_element_.get(), "volume", volume_ / 100.0, nullptr);
    }
  }
  gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
  loop_.setTicking(true);
  if (tail != nullptr && stream->build(GST_BIN(pipeline_.get()), tail, start_)) {
    return;
  }
  removeBranch(stream);
  giveUp(stream, timeline);
}

void MsePlayer::dropBranch(MseStream* stream) {
  stream->remove();
  if (stream == &video_) {
    screen_.releaseSink();
  } else {
    volume_element_.reset();
  }
}

// For one of two: the other goes on.
void MsePlayer::removeBranch(MseStream* stream) {
  dropBranch(stream);
  if (!hasBranch()) {
    return;
  }
  // A change of state that was waiting for the branch does not go on without it: it begins anew.
  runs_ = false;
  const GstStateChangeReturn result = gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
  if (result == GST_STATE_CHANGE_SUCCESS) {
    onPrerolled(timeline_);
  }
}

// Playback waits until every stream has something to start with, and again when one has run out.
// It does not wait for a stream that lacks frames while another takes no more.
void MsePlayer::decideBuffering() {
  bool all_ready = true;
  bool any_empty = false;
  bool any_enough = false;
  bool any_full = false;
  for (MseStream* stream : streams()) {
    const MseStream::State state = stream->state();
    if (!state.is_expected) {
      continue;
    }
    all_ready = all_ready && (state.fill >= Fill::kReady || state.is_end_marked);
    any_empty =
        any_empty || (state.has_branch && state.fill == Fill::kEmpty && !state.is_end_marked);
    any_enough = any_enough || state.fill >= Fill::kEnough;
    any_full = any_full || state.fill == Fill::kFull;
  }
  if (is_buffering_) {
    is_buffering_ = !(any_full || (all_ready && hasBranch()));
  } else {
    is_buffering_ = any_empty && !any_enough;
  }
}

// Once per fill: again only after a queue has run low.
void MsePlayer::announceEnough() {
  Fill least = Fill::kFull;
  Fill most = Fill::kEmpty;
  for (MseStream* stream : streams()) {
    const MseStream::State state = stream->state();
    if (!state.is_expected) {
      continue;
    }
    least = std::min(least, state.fill);
    most = std::max(most, state.fill);
  }
  if (most != Fill::kFull && least <= Fill::kLow) {
    enough_told_ = false;
  }
  const bool is_enough = most == Fill::kFull || std::min(least, most) >= Fill::kEnough;
  if (!is_enough || std::exchange(enough_told_, true)) {
    return;
  }
  emit([](const VexaMsePlayerCallbacks& to) {
    if (to.buffer_state != nullptr) {
      to.buffer_state(to.context, VEXA_MSE_PLAYER_BUFFER_ENOUGH);
    }
  });
}

void MsePlayer::applyPlayState() {
  const bool runs = wants_play_ && !is_buffering_ && !has_ended_ && hasBranch();
  if (runs == runs_) {
    return;
  }
  runs_ = runs;
  stalled_since_.reset();
  gst_element_set_state(pipeline_.get(), runs ? GST_STATE_PLAYING : GST_STATE_PAUSED);
}

// Everything that was pushed has turned out to be unplayable: the end comes all the same.
void MsePlayer::finishWithoutPictures() {
  if (!wants_play_ || has_ended_ || hasBranch()) {
    return;
  }
  for (MseStream* stream : streams()) {
    const MseStream::State state = stream->state();
    if (!state.is_end_marked || state.fill != Fill::kEmpty) {
      return;
    }
  }
  onEndOfStream();
}

// A stream that yields nothing keeps the pipeline from starting: it goes on without. If it was fed,
// its frames are no good; if not, a later one brings it back.
void MsePlayer::onTick() {
  GstState current = GST_STATE_NULL;
  gst_element_get_state(pipeline_.get(), &current, nullptr, 0);
  if (!runs_ || current == GST_STATE_PLAYING) {
    stalled_since_.reset();
    return;
  }
  const Clock::time_point now = Clock::now();
  if (!stalled_since_) {
    stalled_since_ = now;
  }
  if (now - *stalled_since_ < kOutputPatience) {
    return;
  }
  stalled_since_.reset();
  const unsigned timeline = timeline_;
  for (MseStream* stream : streams()) {
    const MseStream::State state = stream->state();
    if (!state.has_branch || state.has_output || state.fill != Fill::kEmpty) {
      continue;
    }
    removeBranch(stream);
    if (state.was_fed) {
      giveUp(stream, timeline);
    }
  }
  evaluate();
}

// --- Messages of the pipeline ---

GstBusSyncReply MsePlayer::onBusMessage(GstBus* /*bus*/, GstMessage* message, gpointer data) {
  auto* const player = static_cast<MsePlayer*>(data);
  // Dropping a message means to free it.
  const std::shared_ptr<GstMessage> held(message, GstRelease());
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_STATE_CHANGED:
      if (GST_MESSAGE_SRC(message) != GST_OBJECT(player->pipeline_.get())) {
        break;
      }
      [[fallthrough]];
    case GST_MESSAGE_ASYNC_DONE:
    case GST_MESSAGE_EOS:
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_LATENCY:
    case GST_MESSAGE_CLOCK_LOST:
      player->loop_.post([player, timeline = player->timeline_.load(), held] {
        player->handleMessage(timeline, held.get());
      });
      break;
    default:
      break;
  }
  return GST_BUS_DROP;
}

void MsePlayer::handleMessage(unsigned timeline, GstMessage* message) {
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_STATE_CHANGED: {
      GstState state = GST_STATE_NULL;
      gst_message_parse_state_changed(message, nullptr, &state, nullptr);
      if (state == GST_STATE_PLAYING && runs_) {
        reportState(VEXA_MSE_PLAYER_STATE_PLAYING);
      }
      break;
    }
    case GST_MESSAGE_ASYNC_DONE:
      onPrerolled(timeline);
      break;
    case GST_MESSAGE_EOS:
      if (timeline == timeline_ && hasBranch()) {
        onEndOfStream();
      }
      break;
    case GST_MESSAGE_ERROR:
      onError(timeline, message);
      break;
    case GST_MESSAGE_LATENCY:
      gst_bin_recalculate_latency(GST_BIN(pipeline_.get()));
      break;
    default:  // the clock is lost: pausing and playing chooses another
      gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
      if (runs_) {
        gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
      }
      break;
  }
}

// A frame of every stream has reached its sink.
void MsePlayer::onPrerolled(unsigned timeline) {
  if (timeline != timeline_ || !hasBranch()) {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (timeline != timeline_) {
      return;
    }
    last_position_ = awaited_position_.value_or(last_position_.value_or(start_));
    awaited_position_.reset();
  }
  if (!video_.state().has_output) {
    return;
  }
  screen_.onPicture();
  if (std::exchange(first_frame_told_, true)) {
    return;
  }
  emit([](const VexaMsePlayerCallbacks& to) {
    if (to.first_frame_rendered != nullptr) {
      to.first_frame_rendered(to.context);
    }
  });
}

// The clock stands still from here on: what follows a later start continues at the end.
void MsePlayer::onEndOfStream() {
  if (std::exchange(has_ended_, true)) {
    return;
  }
  applyPlayState();
  emit([](const VexaMsePlayerCallbacks& to) {
    if (to.end_of_stream != nullptr) {
      to.end_of_stream(to.context);
    }
  });
}

// Ends the branch that has failed; the other one plays on. What follows from the failure is dropped
// with the branch.
void MsePlayer::onError(unsigned timeline, GstMessage* message) {
  for (MseStream* stream : streams()) {
    if (!stream->owns(GST_MESSAGE_SRC(message))) {
      continue;
    }
    const VexaMediaError_e error = errorOfMessage(message, false, kNoHttpStatus);
    removeBranch(stream);
    giveUp(stream, timeline);
    emit([error](const VexaMsePlayerCallbacks& to) {
      if (to.error != nullptr) {
        to.error(to.context, error, VEXA_MEDIA_SUB_ERROR_NONE);
      }
    });
  }
  evaluate();
}

}  // namespace vexa_gst
