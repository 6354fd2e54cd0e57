// What an MSE player makes of its queues and of its pipeline's messages. All on the event thread.
#include <algorithm>
#include <utility>

#include "platform/gstreamer/base/audio_sink.h"
#include "platform/gstreamer/base/diagnostics.h"
#include "platform/gstreamer/base/error_map.h"
#include "platform/gstreamer/mse/mse_player.h"

namespace vexa_gst {

namespace {

// A stream whose frames yield nothing for so long is left out: the others go on without it.
constexpr std::chrono::seconds kOutputTimeout{2};

// `audioconvert ! audioresample ! volume ! sink`, floating. Null when plugins are missing.
GstElement* makeAudioSinkBin(GstRef<GstElement>* volume) {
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
void MsePlayer::requestUpdate() {
  if (update_requested_.exchange(true)) {
    return;
  }
  loop_.post([this] {
    update_requested_ = false;
    update();
  });
}

void MsePlayer::update() {
  completeBranches();
  updateBuffering();
  reportEnough();
  applyPlayState();
  finishWithoutBranches();
}

void MsePlayer::completeBranches() {
  const unsigned generation = generation_;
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
      buildBranch(stream, generation);
    } else if (state.wants_decoder && !stream->rebuildDecoder(start_)) {
      removeBranch(stream);
      disableStream(stream, generation);
    }
  }
}

// What was fed on `generation` cannot be played. Frames that came with a seek since then are
// others.
void MsePlayer::disableStream(MseStream* stream, unsigned generation) {
  vexa::MutexLock lock(mutex_);
  if (generation == generation_) {
    stream->disable();
  }
}

// The pipeline is held meanwhile, so that the new branch begins together with the other one.
void MsePlayer::buildBranch(MseStream* stream, unsigned generation) {
  is_buffering_ = true;
  applyPlayState();
  GstElement* sink_bin = nullptr;
  if (stream == &video_) {
    sink_bin = screen_.makeSink(Screen::Conversion::kInSink);
  } else {
    sink_bin = makeAudioSinkBin(&volume_element_);
    if (sink_bin != nullptr) {
      g_object_set(volume_element_.get(), "volume", volume_ / 100.0, nullptr);
    }
  }
  gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
  loop_.setTicking(true);
  if (sink_bin != nullptr && stream->build(GST_BIN(pipeline_.get()), sink_bin, start_)) {
    return;
  }
  removeBranch(stream);
  disableStream(stream, generation);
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
  // A change of state that was waiting for the branch does not go on without it: it begins again.
  pipeline_playing_ = false;
  const GstStateChangeReturn result = gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
  if (result == GST_STATE_CHANGE_SUCCESS) {
    onPrerolled(generation_);
  }
}

// Playback waits until every stream has something to start with, and again when one has run out.
// It does not wait for a stream that lacks frames while another takes no more.
void MsePlayer::updateBuffering() {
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
void MsePlayer::reportEnough() {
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
    enough_reported_ = false;
  }
  const bool is_enough = most == Fill::kFull || std::min(least, most) >= Fill::kEnough;
  if (!is_enough || std::exchange(enough_reported_, true)) {
    return;
  }
  emit([](const VexaMsePlayerCallbacks& to) {
    if (to.buffer_state != nullptr) {
      to.buffer_state(to.context, VEXA_MSE_PLAYER_BUFFER_ENOUGH);
    }
  });
}

void MsePlayer::applyPlayState() {
  const bool plays = wants_play_ && !is_buffering_ && !has_ended_ && hasBranch();
  if (plays == pipeline_playing_) {
    return;
  }
  pipeline_playing_ = plays;
  stalled_since_.reset();
  gst_element_set_state(pipeline_.get(), plays ? GST_STATE_PLAYING : GST_STATE_PAUSED);
}

// Everything that was pushed has turned out to be unplayable: the end comes all the same.
void MsePlayer::finishWithoutBranches() {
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
  if (!pipeline_playing_ || current == GST_STATE_PLAYING) {
    stalled_since_.reset();
    return;
  }
  const Clock::time_point now = Clock::now();
  if (!stalled_since_) {
    stalled_since_ = now;
  }
  if (now - *stalled_since_ < kOutputTimeout) {
    return;
  }
  stalled_since_.reset();
  const unsigned generation = generation_;
  for (MseStream* stream : streams()) {
    const MseStream::State state = stream->state();
    if (!state.has_branch || state.has_output || state.fill != Fill::kEmpty) {
      continue;
    }
    removeBranch(stream);
    if (state.was_fed) {
      disableStream(stream, generation);
    }
  }
  update();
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
      player->loop_.post([player, generation = player->generation_.load(), held] {
        player->handleMessage(generation, held.get());
      });
      break;
    default:
      break;
  }
  return GST_BUS_DROP;
}

void MsePlayer::handleMessage(unsigned generation, GstMessage* message) {
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_STATE_CHANGED: {
      GstState state = GST_STATE_NULL;
      gst_message_parse_state_changed(message, nullptr, &state, nullptr);
      if (state == GST_STATE_PLAYING && pipeline_playing_) {
        reportState(VEXA_MSE_PLAYER_STATE_PLAYING);
      }
      break;
    }
    case GST_MESSAGE_ASYNC_DONE:
      onPrerolled(generation);
      break;
    case GST_MESSAGE_EOS:
      if (generation == generation_ && hasBranch()) {
        onEndOfStream();
      }
      break;
    case GST_MESSAGE_ERROR:
      onError(generation, message);
      break;
    case GST_MESSAGE_LATENCY:
      gst_bin_recalculate_latency(GST_BIN(pipeline_.get()));
      break;
    default:  // the clock is lost: pausing and playing chooses another
      gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
      if (pipeline_playing_) {
        gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
      }
      break;
  }
}

// A frame of every stream has reached its sink.
void MsePlayer::onPrerolled(unsigned generation) {
  if (generation != generation_ || !hasBranch()) {
    return;
  }
  {
    vexa::MutexLock lock(mutex_);
    if (generation != generation_) {
      return;
    }
    last_position_ = awaited_position_.value_or(last_position_.value_or(start_));
    awaited_position_.reset();
  }
  if (!video_.state().has_output) {
    return;
  }
  screen_.onFirstFrame();
  if (std::exchange(first_frame_reported_, true)) {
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
void MsePlayer::onError(unsigned generation, GstMessage* message) {
  for (MseStream* stream : streams()) {
    if (!stream->owns(GST_MESSAGE_SRC(message))) {
      continue;
    }
    const VexaMediaError_e error = errorOfMessage(message, false, kNoHttpStatus);
    noteError(message);
    dumpGraph(pipeline_.get(), "vexa-mse-error");
    removeBranch(stream);
    disableStream(stream, generation);
    emit([error](const VexaMsePlayerCallbacks& to) {
      if (to.error != nullptr) {
        to.error(to.context, error, VEXA_MEDIA_SUB_ERROR_NONE);
      }
    });
  }
  update();
}

}  // namespace vexa_gst
