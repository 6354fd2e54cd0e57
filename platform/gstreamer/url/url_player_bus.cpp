// What the pipeline tells, and what shows only by its silence.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/gstreamer/base/diagnostics.h"
#include "platform/gstreamer/base/protection.h"
#include "platform/gstreamer/url/url_player.h"

namespace vexa_gst {

namespace {

using std::chrono::milliseconds;

// A server that is silent for 5 s may go on; one that is gone must be reported within 15 s.
// The wait for a key ends first, and names what is missing.
constexpr milliseconds kStallLimit{11000};
// How far before the duration media may end that tells its duration exactly.
constexpr GstClockTime kEarlyEnd = 2 * GST_SECOND;
// An end of stream that playbin3 has lost.
constexpr milliseconds kLostEndLimit{500};
constexpr GstClockTime kLostEndDistance = 100 * GST_MSECOND;
// How long the other streams may take once a decoder is known to be missing.
constexpr milliseconds kNothingToPlayLimit{1500};
// A stream that ends before playback is set up may be what its set-up waits for: a single picture.
constexpr milliseconds kHeldEndLimit{300};
constexpr milliseconds kSelectionLimit{2000};

bool isOfInterest(GstMessageType type) {
  switch (type) {
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_EOS:
    case GST_MESSAGE_ASYNC_DONE:
    case GST_MESSAGE_STATE_CHANGED:
    case GST_MESSAGE_BUFFERING:
    case GST_MESSAGE_STREAM_COLLECTION:
    case GST_MESSAGE_STREAMS_SELECTED:
    case GST_MESSAGE_TAG:
    case GST_MESSAGE_ELEMENT:
    case GST_MESSAGE_DURATION_CHANGED:
    case GST_MESSAGE_LATENCY:
    case GST_MESSAGE_CLOCK_LOST:
      return true;
    default:
      return false;
  }
}

// Demuxers of segmented media call a playlist that cannot be had a stream of the wrong type.
bool isFailedFetch(GstMessage* message) {
  gchar* raw = nullptr;
  gst_message_parse_error(message, nullptr, &raw);
  GstRef<gchar> debug(raw);
  return debug != nullptr && std::strstr(debug.get(), "Could not fetch") != nullptr;
}

// Elements are being added, started or stopped.
bool isActivity(GstMessageType type) {
  return type == GST_MESSAGE_STATE_CHANGED || type == GST_MESSAGE_STREAM_STATUS ||
         type == GST_MESSAGE_STRUCTURE_CHANGE || type == GST_MESSAGE_STREAM_COLLECTION;
}

}  // namespace

// Runs on any thread of the pipeline; takes the message over.
GstBusSyncReply UrlPlayer::onBusMessage(GstBus* /*bus*/, GstMessage* message, gpointer context) {
  const auto& shared = *static_cast<std::shared_ptr<PipelineContext>*>(context);
  std::shared_ptr<GstMessage> held(message, GstRelease());
  if (isActivity(GST_MESSAGE_TYPE(message))) {
    shared->activity->note();
  }
  if (!isOfInterest(GST_MESSAGE_TYPE(message))) {
    return GST_BUS_DROP;
  }
  const std::shared_ptr<UrlPlayer> player = shared->player.lock();
  if (player == nullptr) {
    return GST_BUS_DROP;
  }
  player->loop_.post(
      [raw = player.get(), load = shared->load, seek_number = shared->seek_number.load(),
       held = std::move(held)] { raw->handleMessage(load, seek_number, held.get()); });
  return GST_BUS_DROP;
}

void UrlPlayer::handleMessage(uint64_t load, unsigned seek_number, GstMessage* message) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (load != load_ || pipeline_ == nullptr) {
    return;
  }
  // Told before the latest seek began: true of a position that has been left.
  const bool is_outdated = seek_number != context_->seek_number;
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
      const bool lacks_codec = phase_ == Phase::kLoading && !missing_codecs_.empty();
      const bool lacks_server = isNetwork() && http_status_ == 0;
      VexaMediaError_e error = errorOfMessage(message, isNetwork(), http_status_);
      if (lacks_codec) {
        error = VEXA_MEDIA_ERROR_FORMAT;
      }
      if (lacks_server || isFailedFetch(message)) {
        error = VEXA_MEDIA_ERROR_CONNECTION;
      }
      if (phase_ != Phase::kFailed) {
        noteError(message);
        dumpGraph(pipeline_.get(), "vexa-error");
      }
      fail(error);
      break;
    }
    case GST_MESSAGE_EOS:
      if (!is_outdated) {
        onEndOfStream();
      }
      break;
    case GST_MESSAGE_ASYNC_DONE:
      if (is_outdated) {
        break;
      }
      if (phase_ == Phase::kLoading) {
        onPrerolled();
      } else {
        finishFlight();
        settle();
      }
      break;
    case GST_MESSAGE_STATE_CHANGED:
      if (GST_MESSAGE_SRC(message) == GST_OBJECT(pipeline_.get())) {
        settle();
      }
      break;
    case GST_MESSAGE_BUFFERING:
      onBuffering(message);
      break;
    case GST_MESSAGE_STREAM_COLLECTION:
      onStreamCollection(message);
      break;
    case GST_MESSAGE_STREAMS_SELECTED:
      onStreamsSelected(message);
      break;
    case GST_MESSAGE_TAG:
      onTags(message);
      break;
    case GST_MESSAGE_ELEMENT:
      onElementMessage(message);
      break;
    case GST_MESSAGE_DURATION_CHANGED:
      if (isActive()) {
        reportDurationIfGrown();
      }
      break;
    case GST_MESSAGE_LATENCY:
      gst_bin_recalculate_latency(GST_BIN(pipeline_.get()));
      break;
    case GST_MESSAGE_CLOCK_LOST:
      // A new clock is chosen on the way to playing.
      if (phase_ == Phase::kReady && wants_play_ && !is_buffering_) {
        gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
        gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
      }
      break;
    default:
      break;
  }
}

bool UrlPlayer::isNetwork() const { return uri_.compare(0, 5, "file:") != 0; }

void UrlPlayer::onElementMessage(GstMessage* message) {
  ++message_count_;
  const GstStructure* structure = gst_message_get_structure(message);
  if (structure == nullptr || onInitData(message)) {
    return;
  }
  if (gst_structure_has_name(structure, "http-headers")) {
    guint status = 0;
    if (gst_structure_get_uint(structure, "http-status-code", &status) == TRUE) {
      http_status_ = static_cast<int>(status);
    }
    return;
  }
  const gchar* type = gst_structure_get_string(structure, "type");
  if (!gst_structure_has_name(structure, "missing-plugin") || phase_ != Phase::kLoading ||
      g_strcmp0(type, "decoder") != 0) {
    return;
  }
  missing_codecs_.insert(takeText(gst_structure_to_string(structure)));
  if (!nothing_to_play_since_) {
    nothing_to_play_since_ = Clock::now();
  }
}

// Every stream of the media tells the same protection data; the page hears it once.
bool UrlPlayer::onInitData(GstMessage* message) {
  int type = 0;
  std::string data;
  if (!protection().read_init_data(message, &type, &data)) {
    return false;
  }
  if (!told_init_data_.insert(data).second) {
    return true;
  }
  emit([type, data,
        request = static_cast<int>(told_init_data_.size())](const VexaMediaPlayerCallbacks& to) {
    if (to.drm_init_data == nullptr) {
      return;
    }
    to.drm_init_data(to.context, type, data.data(), static_cast<int>(data.size()), request);
  });
  return true;
}

void UrlPlayer::onBuffering(GstMessage* message) {
  int percent = 100;
  gst_message_parse_buffering(message, &percent);
  if (percent >= 100) {
    buffer_levels_.erase(GST_MESSAGE_SRC(message));
  } else {
    buffer_levels_[GST_MESSAGE_SRC(message)] = percent;
  }
  const bool was_buffering = is_buffering_;
  is_buffering_ = !buffer_levels_.empty();
  if (was_buffering != is_buffering_) {
    applyPlayState();
  }
}

void UrlPlayer::onStreamCollection(GstMessage* message) {
  GstStreamCollection* raw = nullptr;
  gst_message_parse_stream_collection(message, &raw);
  GstRef<GstStreamCollection> collection(raw);
  if (collection == nullptr) {
    return;
  }
  // Several collections come while the media is examined; the last one counts.
  if (!tracks_known_) {
    tracks_.clear();
    current_.fill(kNoTrack);
  }
  const unsigned changed = tracks_.update(collection.get());
  for (const VexaMediaPlayerTrackType_e type :
       {VEXA_MEDIA_PLAYER_TRACK_VIDEO, VEXA_MEDIA_PLAYER_TRACK_AUDIO,
        VEXA_MEDIA_PLAYER_TRACK_SUBTITLE}) {
    int& current = current_[slot(type)];
    if (current == kNoTrack && tracks_.find(type, 0) != nullptr) {
      // The framework begins with the first stream of a kind, until it tells otherwise.
      if (!tracks_.find(type, 0)->isExternal()) {
        current = 0;
      }
    }
    if (tracks_known_ && (changed & (1u << type)) != 0) {
      reportTracks(type);
    }
  }
  if (tracks_known_) {
    announceCueTracks();
  }
}

void UrlPlayer::onStreamsSelected(GstMessage* message) {
  streams_connected_ = true;
  if (phase_ != Phase::kLoading) {
    context_->activity->eos_gate->open();
  }
  unsigned confirmed = 0;
  for (guint i = 0; i < gst_message_streams_selected_get_size(message); ++i) {
    GstRef<GstStream> stream(gst_message_streams_selected_get_stream(message, i));
    for (const VexaMediaPlayerTrackType_e type :
         {VEXA_MEDIA_PLAYER_TRACK_VIDEO, VEXA_MEDIA_PLAYER_TRACK_AUDIO,
          VEXA_MEDIA_PLAYER_TRACK_SUBTITLE}) {
      const int index = tracks_.indexOf(type, gst_stream_get_stream_id(stream.get()));
      if (index == kNoTrack) {
        continue;
      }
      if (current_[slot(type)] == index) {
        ++confirmed;
      }
      if (selection_awaited_since_ || current_[slot(type)] == index) {
        continue;
      }
      current_[slot(type)] = index;
      if (tracks_known_) {
        reportTracks(type);
      }
    }
  }
  const auto wanted = static_cast<unsigned>(
      std::count_if(current_.begin(), current_.end(), [](int index) { return index != kNoTrack; }));
  if (selection_awaited_since_ && confirmed == wanted) {
    announceLoaded();
  }
}

void UrlPlayer::onTags(GstMessage* message) {
  GstTagList* raw = nullptr;
  gst_message_parse_tag(message, &raw);
  GstRef<GstTagList> tags(raw);
  GstDateTime* raw_date = nullptr;
  if (gst_tag_list_get_date_time(tags.get(), GST_TAG_DATE_TIME, &raw_date) == FALSE) {
    return;
  }
  GstRef<GstDateTime> date(raw_date);
  GstRef<GDateTime> instant(gst_date_time_to_g_date_time(date.get()));
  if (instant == nullptr) {
    return;
  }
  start_date_ = static_cast<double>(g_date_time_to_unix(instant.get())) * 1000.0 +
                g_date_time_get_microsecond(instant.get()) / 1000;
}

void UrlPlayer::onEndOfStream() {
  if (phase_ != Phase::kReady || !wants_play_) {
    return;
  }
  if (endsEarly()) {
    fail(isNetwork() ? VEXA_MEDIA_ERROR_CONNECTION : VEXA_MEDIA_ERROR_CONTENT);
    return;
  }
  const bool is_endless = passes_ <= 0;
  if (is_endless || --passes_left_ > 0) {
    const GstClockTime origin = rate_ < 0 && GST_CLOCK_TIME_IS_VALID(duration_) ? duration_ : 0;
    if (isSeekable() && launchSeek(origin, rate_)) {
      return;
    }
  }
  phase_ = Phase::kEnded;
  wants_play_ = false;
  pause_asked_ = false;
  last_position_ = rate_ < 0 ? 0 : duration_;
  gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
  reportState(VEXA_MEDIA_PLAYER_STATE_FINISHED);
}

// A truncated file and a playlist whose server has gone end like any other; only the clock tells.
// The sinks answer with the full duration once they have seen the end: the last look counts.
bool UrlPlayer::endsEarly() const {
  const bool is_known = tells_duration_ && GST_CLOCK_TIME_IS_VALID(duration_);
  if (!is_known || rate_ < 0 || last_progress_.position < 0) {
    return false;
  }
  const auto between_looks = static_cast<GstClockTime>(rate_ * static_cast<double>(kEarlyEnd));
  const auto position = static_cast<GstClockTime>(last_progress_.position);
  return position + std::max(kEarlyEnd, between_looks) + duration_ / 100 < duration_;
}

void UrlPlayer::onTick() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (pipeline_ == nullptr) {
    return;
  }
  const auto now = Clock::now();
  if (selection_awaited_since_ && now - *selection_awaited_since_ > kSelectionLimit) {
    announceLoaded();
  }
  if (nothing_to_play_since_ && now - *nothing_to_play_since_ > kNothingToPlayLimit) {
    fail(VEXA_MEDIA_ERROR_FORMAT);
    return;
  }
  const auto held_since = context_->activity->eos_gate->holdsSince();
  if (held_since && now - *held_since > kHeldEndLimit) {
    context_->activity->eos_gate->open();
  }
  watchPlayback();
}

void UrlPlayer::watchPlayback() {
  const auto now = Clock::now();
  const bool is_playing = phase_ == Phase::kReady && wants_play_;
  const bool is_waiting = phase_ == Phase::kLoading || flight_.is_active || is_playing;
  const Progress seen = progress();
  if (!is_waiting || !(seen == last_progress_)) {
    last_progress_ = seen;
    last_progress_at_ = now;
    return;
  }
  const auto idle = now - last_progress_at_;
  const bool is_near_end = is_playing && !is_buffering_ && !flight_.is_active && rate_ > 0 &&
                           seen.position >= 0 && GST_CLOCK_TIME_IS_VALID(duration_) &&
                           static_cast<GstClockTime>(seen.position) + kLostEndDistance >= duration_;
  if (is_near_end && idle > kLostEndLimit) {
    onEndOfStream();
  } else if (idle > kStallLimit) {
    fail(isNetwork() ? VEXA_MEDIA_ERROR_CONNECTION : VEXA_MEDIA_ERROR_CONTENT);
  }
}

UrlPlayer::Progress UrlPlayer::progress() {
  Progress seen;
  GstClockTime position = 0;
  if (queryPosition(&position)) {
    seen.position = static_cast<gint64>(position);
  }
  if (http_source_ != nullptr) {
    gst_element_query_position(http_source_.get(), GST_FORMAT_BYTES, &seen.bytes);
  }
  for (const auto& level : buffer_levels_) {
    seen.buffered += level.second;
  }
  if (adaptive_demuxer_ != nullptr) {
    guint64 level = 0;
    g_object_get(adaptive_demuxer_.get(), "current-level-time-video", &level, nullptr);
    seen.bytes += static_cast<gint64>(level);
  }
  // Later on they tell of fruitless attempts as well.
  if (phase_ == Phase::kLoading) {
    seen.messages = message_count_;
  }
  return seen;
}

}  // namespace vexa_gst
