// Bus messages of a load's pipeline and the stall watch.
#include <gst/pbutils/pbutils.h>

#include <chrono>
#include <string>

#include "platform/gstreamer/base/diagnostics.h"
#include "platform/gstreamer/base/protection.h"
#include "platform/gstreamer/url/load.h"

namespace vexa_gst {

namespace {

// Bytes count as progress of loading in steps of this size: a server that sends one byte a second
// never fills a frame.
constexpr gint64 kLoadingStep = gint64{16} * 1024;

// A read that fails after such a silence fails because of it.
constexpr std::chrono::seconds kSilence{5};

// How far before its duration media may end that has been cut.
constexpr GstClockTime kCutEnd = 500 * GST_MSECOND;

// Demuxers of segmented media report a playlist that cannot be fetched or parsed as a stream of the
// wrong type. `VEXA_MEDIA_ERROR_NONE` for other messages.
VexaMediaError_e errorOfPlaylist(GstMessage* message) {
  gchar* raw = nullptr;
  gst_message_parse_error(message, nullptr, &raw);
  const std::string debug = takeText(raw);
  if (debug.find("Couldn't parse playlist") != std::string::npos) {
    return VEXA_MEDIA_ERROR_CONTENT;
  }
  return debug.find("Could not fetch") != std::string::npos ? VEXA_MEDIA_ERROR_CONNECTION
                                                            : VEXA_MEDIA_ERROR_NONE;
}

bool isError(GstMessage* message, GQuark domain, int code) {
  GError* raw = nullptr;
  gst_message_parse_error(message, &raw, nullptr);
  const GstRef<GError> error(raw);
  return g_error_matches(error.get(), domain, code) == TRUE;
}

}  // namespace

void Load::onMessage(unsigned seek_number, GstMessage* message) {
  // Posted before the latest seek began: true of a position that has been left.
  const bool is_outdated = seek_number != playbin_->seekNumber();
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
      return onError(message);
    case GST_MESSAGE_EOS:
      return is_outdated ? void() : onEndOfStream();
    case GST_MESSAGE_ASYNC_DONE:
      return is_outdated ? void() : onAsyncDone();
    case GST_MESSAGE_STATE_CHANGED:
      return settle();
    case GST_MESSAGE_BUFFERING:
      return onBuffering(message);
    case GST_MESSAGE_STREAM_COLLECTION:
      return onStreamCollection(message);
    case GST_MESSAGE_STREAMS_SELECTED:
      return onStreamsSelected(message);
    case GST_MESSAGE_TAG:
      return onTags(message);
    case GST_MESSAGE_ELEMENT:
      return onElementMessage(message);
    case GST_MESSAGE_DURATION_CHANGED:
      return isActive() ? reportDurationIfGrown() : void();
    case GST_MESSAGE_LATENCY:
      return onLatency();
    case GST_MESSAGE_CLOCK_LOST:
      return onClockLost();
    default:
      return;
  }
}

void Load::onAsyncDone() {
  if (phase_ == Phase::kLoading) {
    onPrerolled();
    return;
  }
  finishSeek();
  settle();
}

void Load::onError(GstMessage* message) {
  if (source_.error != VEXA_MEDIA_ERROR_NONE) {
    // The source says it twice; what others say follows from it.
    return playbin_->isSource(GST_MESSAGE_SRC(message)) ? void() : fail(source_.error);
  }
  noteError(message);
  const VexaMediaError_e error = errorOf(message);
  if (isSourceLost(message, error)) {
    source_.error = error;
    const bool was_holding = buffering_.isHolding();
    buffering_.finish();
    lookAtBuffers(was_holding);
  } else if (error == VEXA_MEDIA_ERROR_FORMAT && lacksCodec()) {
    fail(error, "missing: " + *missing_codecs_.begin());
  } else if (phase_ == Phase::kLoading && tracks_.isAllLeftOut()) {
    fail(VEXA_MEDIA_ERROR_FORMAT, "all streams of the media are left out");
  } else {
    fail(error);
  }
}

VexaMediaError_e Load::errorOf(GstMessage* message) const {
  const bool lacks_server = source_.is_network && source_.http_status == 0;
  // Sources of HTTP answer a silence with a second request, which servers without ranges refuse.
  const bool is_silent = source_.is_network && watch_.idleTime() > kSilence;
  // They also do so after a connection that was cut; nothing else seeks before the first seek. That
  // seek comes at once when it was requested before the cut.
  const bool is_cut = source_.is_network && (playbin_->seekNumber() == 0 || source_.is_repeated) &&
                      isError(message, GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_SEEK);
  // The wait for a licence is a silence, too.
  const bool lacks_key = isError(message, GST_STREAM_ERROR, GST_STREAM_ERROR_DECRYPT_NOKEY);
  if (!lacks_key && (lacks_server || is_silent || is_cut)) {
    return VEXA_MEDIA_ERROR_CONNECTION;
  }
  const VexaMediaError_e of_playlist = errorOfPlaylist(message);
  if (of_playlist != VEXA_MEDIA_ERROR_NONE) {
    return of_playlist;
  }
  return lacksCodec() ? VEXA_MEDIA_ERROR_FORMAT
                      : errorOfMessage(message, source_.is_network, source_.http_status);
}

// True when the connection was lost in the middle of a single file. After a silence everything has
// been played already.
bool Load::isSourceLost(GstMessage* message, VexaMediaError_e error) {
  return error == VEXA_MEDIA_ERROR_CONNECTION && playbin_->isSource(GST_MESSAGE_SRC(message)) &&
         playbin_->fetched() > 0 && watch_.idleTime() <= kSilence;
}

void Load::onElementMessage(GstMessage* message) {
  ++message_count_;
  const GstStructure* structure = gst_message_get_structure(message);
  if (structure == nullptr || onInitData(message)) {
    return;
  }
  if (gst_structure_has_name(structure, "http-headers")) {
    onHttpHeaders(structure);
  } else if (gst_is_missing_plugin_message(message) == TRUE && phase_ == Phase::kLoading) {
    onMissingPlugin(message);
  }
}

void Load::onHttpHeaders(const GstStructure* headers) {
  guint status = 0;
  if (gst_structure_get_uint(headers, "http-status-code", &status) == TRUE) {
    source_.http_status = static_cast<int>(status);
    // A seek has brought the server back.
    if (status / 100 == 2) {
      source_.error = VEXA_MEDIA_ERROR_NONE;
    }
  }
}

void Load::onMissingPlugin(GstMessage* message) {
  if (g_strcmp0(gst_structure_get_string(gst_message_get_structure(message), "type"), "decoder") !=
      0) {
    return;
  }
  missing_codecs_.insert(takeText(gst_missing_plugin_message_get_description(message)));
  watch_.awaitAnotherStream();
}

// Every stream of the media posts the same protection data; it is reported once.
bool Load::onInitData(GstMessage* message) {
  int type = 0;
  std::string data;
  if (!protection().read_init_data(message, &type, &data)) {
    return false;
  }
  if (reported_init_data_.insert(data).second) {
    emit(initDataReport(type, data, static_cast<int>(reported_init_data_.size())));
  }
  return true;
}

void Load::onBuffering(GstMessage* message) {
  if (source_.error != VEXA_MEDIA_ERROR_NONE) {
    return;
  }
  int percent = 100;
  gst_message_parse_buffering(message, &percent);
  const bool was_holding = buffering_.isHolding();
  buffering_.onMessage(GST_MESSAGE_SRC(message), percent,
                       phase_ == Phase::kLoading || seek_.isActive());
  lookAtBuffers(was_holding);
}

void Load::lookAtBuffers(bool was_holding) {
  const auto has = [this](VexaMediaPlayerTrackType_e type) {
    return tracks_.isPlayed(type) && !tracks_.list().ofType(type)->empty();
  };
  buffering_.look(playbin_->fetchedMedia(has(VEXA_MEDIA_PLAYER_TRACK_VIDEO),
                                         has(VEXA_MEDIA_PLAYER_TRACK_AUDIO)),
                  reported_ == VEXA_MEDIA_PLAYER_STATE_PLAYING, Buffering::Clock::now());
  // A file that comes all at once is full before the element would report that it is not.
  if (buffering_.isHolding() && playbin_->isWholeFileFetched()) {
    buffering_.finish();
  }
  playbin_->setFillTime(buffering_.wantedTime());
  if (was_holding != buffering_.isHolding()) {
    applyPlayState();
  }
}

void Load::onStreamCollection(GstMessage* message) {
  GstStreamCollection* raw = nullptr;
  gst_message_parse_stream_collection(message, &raw);
  GstRef<GstStreamCollection> collection(raw);
  if (collection == nullptr) {
    return;
  }
  const unsigned changed = tracks_.update(collection.get());
  if (!tracks_.isAnnounced()) {
    return;
  }
  for (const VexaMediaPlayerTrackType_e type : kTrackTypes) {
    if ((changed & (1u << type)) != 0) {
      reportTracks(type);
    }
  }
  announceCueTracks();
}

void Load::onStreamsSelected(GstMessage* message) {
  streams_connected_ = true;
  if (phase_ != Phase::kLoading) {
    playbin_->activity().eos_gate->open();
  }
  unsigned confirmed = 0;
  for (guint i = 0; i < gst_message_streams_selected_get_size(message); ++i) {
    GstRef<GstStream> stream(gst_message_streams_selected_get_stream(message, i));
    for (const VexaMediaPlayerTrackType_e type : kTrackTypes) {
      const int index = tracks_.list().indexOf(type, gst_stream_get_stream_id(stream.get()));
      if (index == kNoTrack || (tracks_.isAnnounced() && !tracks_.isPlayed(type))) {
        continue;
      }
      if (tracks_.current(type) == index) {
        ++confirmed;
      } else if (!watch_.isSelectionAwaited()) {
        tracks_.setCurrent(type, index);
        if (tracks_.isAnnounced()) {
          reportTracks(type);
        }
      }
    }
  }
  if (watch_.isSelectionAwaited() && confirmed == tracks_.currentCount()) {
    announceLoaded();
  }
}

void Load::onTags(GstMessage* message) {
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
  const int milliseconds = g_date_time_get_microsecond(instant.get()) / 1000;
  start_date_ = static_cast<double>(g_date_time_to_unix(instant.get())) * 1000.0 + milliseconds;
}

void Load::onEndOfStream() {
  if (phase_ != Phase::kReady || !wants_play_) {
    return;
  }
  const bool is_known = playbin_->statesDuration() && GST_CLOCK_TIME_IS_VALID(duration_);
  const bool is_lost = source_.error != VEXA_MEDIA_ERROR_NONE;
  const bool ends_early =
      is_known && rate_ > 0 &&
      watch_.endsEarly(duration_, rate_, is_lost ? kCutEnd : StallWatch::kEarlyEnd);
  if (is_lost && (ends_early || !is_known)) {
    fail(source_.error);
    return;
  }
  if (ends_early) {
    fail(source_.is_network ? VEXA_MEDIA_ERROR_CONNECTION : VEXA_MEDIA_ERROR_CONTENT,
         "the stream ends long before the end of the media");
    return;
  }
  extendDuration(true);
  const bool is_endless = host_.settings->passes <= 0;
  if (is_endless || --passes_left_ > 0) {
    if (playbin_->isSeekable() && launchSeek(startPosition(), rate_)) {
      return;
    }
  }
  phase_ = Phase::kEnded;
  wants_play_ = false;
  pause_requested_ = false;
  last_position_ = rate_ < 0 ? 0 : duration_;
  playbin_->pause();
  reportState(VEXA_MEDIA_PLAYER_STATE_FINISHED);
}

// On its way to playing the pipeline asks its elements anyway.
void Load::onLatency() {
  if (phase_ != Phase::kLoading) {
    gst_bin_recalculate_latency(GST_BIN(playbin_->element()));
  }
}

void Load::onClockLost() {
  if (phase_ == Phase::kReady && wants_play_ && !buffering_.isHolding()) {
    playbin_->restartClock();
  }
}

// --- What does not happen ---

void Load::onTick() {
  if (watch_.isSelectionOverdue()) {
    announceLoaded();
  }
  if (watch_.isAnotherStreamOverdue()) {
    fail(VEXA_MEDIA_ERROR_FORMAT, missing_codecs_.empty() ? std::string("no stream can be decoded")
                                                          : "missing: " + *missing_codecs_.begin());
    return;
  }
  EosGate& gate = *playbin_->activity().eos_gate;
  if (watch_.isHeldEndOverdue(gate.holdsSince())) {
    gate.open();
  }
  lookAtBuffers(buffering_.isHolding());
  if (reported_ == VEXA_MEDIA_PLAYER_STATE_PLAYING) {
    extendDuration(false);
  }
  watchPlayback();
}

void Load::watchPlayback() {
  const bool is_playing = phase_ == Phase::kReady && wants_play_;
  StallWatch::Situation situation;
  situation.is_waiting = phase_ == Phase::kLoading || seek_.isActive() || is_playing;
  situation.can_end = is_playing && !buffering_.isHolding() && !seek_.isActive() && rate_ > 0;
  situation.duration = duration_;
  situation.is_cut_off = source_.error != VEXA_MEDIA_ERROR_NONE;
  situation.can_repeat = phase_ == Phase::kLoading && !source_.is_repeated;
  switch (watch_.look(progress(), situation)) {
    case StallWatch::Verdict::kLostEnd:
      onEndOfStream();
      break;
    case StallWatch::Verdict::kStalled:
      if (situation.is_cut_off) {
        // A demuxer may be waiting for the end of the file. One that gets the file as it comes
        // shows what is there.
        situation.can_repeat ? cutShort() : fail(source_.error);
        break;
      }
      fail(source_.is_network ? VEXA_MEDIA_ERROR_CONNECTION : VEXA_MEDIA_ERROR_CONTENT,
           "nothing has moved for too long");
      break;
    case StallWatch::Verdict::kFine:
      break;
  }
}

// After what has been reported, and before what is posted from now on: reports that the load's
// successor would not repeat reach the library.
void Load::cutShort() {
  host_.post(weak_from_this(), [](Load& load) {
    if (load.phase_ == Phase::kLoading) {
      load.phase_ = Phase::kCutShort;
    }
  });
}

StallWatch::Progress Load::progress() {
  StallWatch::Progress seen;
  GstClockTime position = 0;
  if (source_.error == VEXA_MEDIA_ERROR_NONE ? playbin_->position(&position)
                                             : playbin_->leastPosition(&position)) {
    seen.position = static_cast<gint64>(position);
  }
  seen.bytes = playbin_->fetched();
  seen.buffered = buffering_.progress();
  // Later messages also come from failed retries.
  if (phase_ == Phase::kLoading) {
    seen.bytes /= kLoadingStep;
    seen.messages = message_count_;
  }
  return seen;
}

}  // namespace vexa_gst
