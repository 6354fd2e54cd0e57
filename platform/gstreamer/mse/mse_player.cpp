// Life of an MSE player, its reports and its operations.
#include "platform/gstreamer/mse/mse_player.h"

#include <limits>
#include <system_error>
#include <utility>

#include "platform/gstreamer/base/framework.h"

namespace vexa_gst {

namespace {

// Together the bound of what a player keeps for its browser. Unit: bytes.
constexpr size_t kMaxVideoBytes = 16 << 20;
constexpr size_t kMaxAudioBytes = 2 << 20;

constexpr uint64_t kMaxSeek =
    static_cast<uint64_t>(std::numeric_limits<gint64>::max()) / GST_MSECOND;

GstRef<GstElement> makePipeline() {
  return GstRef<GstElement>(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr))));
}

}  // namespace

std::shared_ptr<MsePlayer> MsePlayer::create() {
  if (!ensureFramework()) {
    return nullptr;
  }
  auto player = std::make_shared<MsePlayer>();
  try {
    player->loop_.start(player, [raw = player.get()] { raw->onTick(); });
  } catch (const std::system_error&) {
    return nullptr;
  }
  return player;
}

MsePlayer::MsePlayer()
    : pipeline_(makePipeline()),
      screen_([] {}),
      video_(VEXA_MSE_FRAME_VIDEO, kMaxVideoBytes, [this] { requestUpdate(); }),
      audio_(VEXA_MSE_FRAME_AUDIO, kMaxAudioBytes, [this] { requestUpdate(); }) {
  GstRef<GstBus> bus(gst_element_get_bus(pipeline_.get()));
  gst_bus_set_sync_handler(bus.get(), onBusMessage, this, nullptr);
}

void MsePlayer::shutdown() {
  loop_.stop();
  gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  for (MseStream* stream : streams()) {
    stream->flush();
    dropBranch(stream);
  }
}

bool MsePlayer::registerCallbacks(const VexaMsePlayerCallbacks& callbacks) {
  vexa::MutexLock lock(mutex_);
  callbacks_ = callbacks;
  return true;
}

// --- Reports ---

// By way of the queue: a report never comes from inside another step, which it might change.
void MsePlayer::emit(Report report) {
  loop_.post([this, report = std::move(report)] {
    VexaMsePlayerCallbacks callbacks;
    {
      vexa::MutexLock lock(mutex_);
      callbacks = callbacks_;
    }
    report(callbacks);
  });
}

void MsePlayer::reportState(VexaMsePlayerState_e state) {
  if (reported_ == state) {
    return;
  }
  reported_ = state;
  emit([state](const VexaMsePlayerCallbacks& to) {
    if (to.state_changed != nullptr) {
      to.state_changed(to.context, state);
    }
  });
}

// --- Operations ---

bool MsePlayer::start() {
  loop_.post([this] {
    wants_play_ = true;
    update();
  });
  return true;
}

bool MsePlayer::pause() {
  loop_.post([this] {
    wants_play_ = false;
    update();
    reportState(VEXA_MSE_PLAYER_STATE_PAUSED);
  });
  return true;
}

bool MsePlayer::stop() {
  const unsigned generation = flushStreams(std::nullopt);
  for (MseStream* stream : streams()) {
    stream->forgetDescription();
  }
  loop_.post([this, generation] {
    stopNow();
    resumeStreams(generation);
  });
  return true;
}

bool MsePlayer::seek(uint64_t milliseconds) {
  if (milliseconds > kMaxSeek) {
    return false;
  }
  const GstClockTime target = milliseconds * GST_MSECOND;
  const unsigned generation = flushStreams(target);
  loop_.post([this, generation, target] {
    if (generation != generation_) {
      return;  // another seek or a stop has followed
    }
    seekTo(target);
    resumeStreams(generation);
  });
  return true;
}

bool MsePlayer::setVolume(int percent) {
  if (percent < 0 || percent > 100) {
    return false;
  }
  loop_.post([this, percent] {
    volume_ = percent;
    if (volume_element_ == nullptr) {
      return;
    }
    g_object_set(volume_element_.get(), "volume", percent / 100.0, nullptr);
  });
  return true;
}

bool MsePlayer::getPosition(double* seconds) {
  vexa::MutexLock lock(mutex_);
  GstClockTime position = last_position_.value_or(0);
  if (awaited_position_) {
    position = *awaited_position_;
  } else if (!last_position_) {
    return false;
  } else {
    lock.unlock();
    gint64 now = -1;
    if (gst_element_query_position(pipeline_.get(), GST_FORMAT_TIME, &now) == TRUE && now >= 0) {
      position = static_cast<GstClockTime>(now);
      lock.lock();
      if (last_position_) {
        last_position_ = position;
      }
    }
  }
  *seconds = static_cast<double>(position) / static_cast<double>(GST_SECOND);
  return true;
}

bool MsePlayer::setAudioParam(int codec, int rate, int channels) {
  return rate >= 0 && channels >= 0 && audio_.describe(codec, rate, channels);
}

// The size is in the frames themselves.
bool MsePlayer::setVideoParam(int codec, int width, int height) {
  return width >= 0 && height >= 0 && video_.describe(codec, 0, 0);
}

bool MsePlayer::append(const VexaMseFrame& frame) {
  switch (frame.type) {
    case VEXA_MSE_FRAME_VIDEO:
      return video_.append(frame);
    case VEXA_MSE_FRAME_AUDIO:
      return audio_.append(frame);
    default:
      return false;
  }
}

bool MsePlayer::setEndOfStream() {
  for (MseStream* stream : streams()) {
    stream->markEnd();
  }
  requestUpdate();
  return true;
}

bool MsePlayer::setVideoRect(const VexaRect& rect) { return screen_.setRect(rect); }

// --- Commands, on the event thread ---

// Begins a new generation: frames that come from now on belong to it, and wait for it.
unsigned MsePlayer::flushStreams(std::optional<GstClockTime> target) {
  vexa::MutexLock lock(mutex_);
  for (MseStream* stream : streams()) {
    stream->flush();
  }
  awaited_position_ = target;
  last_position_.reset();
  return ++generation_;
}

void MsePlayer::resumeStreams(unsigned generation) {
  if (generation != generation_) {
    return;
  }
  for (MseStream* stream : streams()) {
    stream->resume();
  }
  update();
}

void MsePlayer::stopNow() {
  wants_play_ = pipeline_playing_ = false;
  gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  for (MseStream* stream : streams()) {
    dropBranch(stream);
  }
  start_ = 0;
  is_buffering_ = true;
  has_ended_ = enough_reported_ = false;
  loop_.setTicking(false);
  reportState(VEXA_MSE_PLAYER_STATE_STOPPED);
}

void MsePlayer::seekTo(GstClockTime target) {
  start_ = target;
  is_buffering_ = true;
  enough_reported_ = false;
  // The end has been reported: that playback goes on is reported again.
  if (std::exchange(has_ended_, false)) {
    reported_.reset();
  }
  applyPlayState();
  for (MseStream* stream : streams()) {
    if (stream->state().has_branch && !stream->flushBranch(target)) {
      removeBranch(stream);
    }
  }
}

}  // namespace vexa_gst
