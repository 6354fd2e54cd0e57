// From a URI to prerolled media, and the end of a load.
#include "platform/gstreamer/url/load.h"

#include <algorithm>
#include <utility>

#include "platform/gstreamer/base/diagnostics.h"
#include "platform/gstreamer/base/framework.h"

namespace vexa_gst {

namespace {

// The smallest growth of a duration that is reported.
constexpr GstClockTime kDurationStep = 10 * GST_MSECOND;

}  // namespace

Load::Load(const LoadHost& host)
    : host_(host), kinds_(playedKinds()), tracks_(kinds_), passes_left_(host.settings->passes) {}

Load::Load(const LoadHost& host, const Load& cut_short) : Load(host) {
  source_.is_repeated = true;
  reported_ = cut_short.reported_;
  seek_ = cut_short.seek_;
  wants_play_ = cut_short.wants_play_;
  pause_requested_ = cut_short.pause_requested_;
  rate_ = cut_short.rate_;
  reported_init_data_ = cut_short.reported_init_data_;
}

bool Load::begin(const std::string& uri) {
  source_.is_network = uri.compare(0, 5, "file:") != 0 && uri.compare(0, 3, "fd:") != 0;
  playbin_ = Playbin::create(
      {uri, host_.settings->http, host_.settings->volume, kinds_, !source_.is_repeated},
      host_.screen, events());
  if (playbin_ == nullptr) {
    host_.screen->releaseSink();
    return false;
  }
  GST_INFO_OBJECT(playbin_->element(), "loads %s", uri.c_str());
  reportState(VEXA_MEDIA_PLAYER_STATE_LOADING);
  if (isBlockingFile(uri)) {
    host_.post(weak_from_this(), [](Load& load) {
      load.fail(VEXA_MEDIA_ERROR_NOT_FOUND, "the file is a FIFO or a socket");
    });
    return true;
  }
  if (!playbin_->start()) {
    // The reason is a message that is queued already; this is the fallback for a start that fails
    // without one.
    host_.post(weak_from_this(), [](Load& load) {
      if (load.phase_ == Phase::kLoading) {
        load.fail(VEXA_MEDIA_ERROR_FORMAT, "the pipeline does not start");
      }
    });
  }
  return true;
}

void Load::beginAgain(const std::string& uri) {
  if (!begin(uri)) {
    phase_ = Phase::kFailed;
    emit(errorReport(VEXA_MEDIA_ERROR_RESOURCES));
  }
}

PlaybinEvents Load::events() {
  const auto post = [post = host_.post, weak = weak_from_this()](LoadHost::Step step) {
    post(weak, std::move(step));
  };
  const auto post_later = [post = host_.post_later, weak = weak_from_this()](LoadHost::Step step) {
    post(weak, std::move(step));
  };
  PlaybinEvents events;
  events.message = [post, post_later](std::shared_ptr<GstMessage> message, unsigned seek_number,
                                      bool can_wait) {
    auto step = [message = std::move(message), seek_number](Load& load) {
      load.onMessage(seek_number, message.get());
    };
    can_wait ? post_later(std::move(step)) : post(std::move(step));
  };
  events.element = [post_later](std::shared_ptr<GstElement> element) {
    post_later([element = std::move(element)](Load& load) {
      load.playbin_->addElement(element.get());
      if (load.playbin_->isDownloadBuffer(element.get())) {
        // Its first report comes late, perhaps after the first frame.
        load.buffering_.onMessage(element.get(), 0, true);
      }
    });
  };
  // The overlay has the cue before the frame that it belongs to.
  events.cue = [post, weak = weak_from_this(), subtitles = host_.subtitles](
                   const std::string& stream_id, const Cue& cue) {
    const std::shared_ptr<SubtitleOverlay> overlay = subtitles.lock();
    if (weak.expired() || overlay == nullptr) {
      return;
    }
    overlay->addInBand(cue);
    post([stream_id, cue](Load& load) { load.onCue(stream_id, cue); });
  };
  return events;
}

std::shared_ptr<PipelineTeardown> Load::release() {
  external_.reset();
  if (playbin_ == nullptr) {
    return nullptr;
  }
  // Not by the phase: a load that has failed may have failed on the way.
  return playbin_->release(!tracks_.isAnnounced());
}

void Load::reportState(VexaMediaPlayerState_e state) {
  if (state == reported_) {
    return;
  }
  GST_DEBUG_OBJECT(playbin_->element(), "state %d", static_cast<int>(state));
  reported_ = state;
  emit(stateReport(state));
}

// The first frame of every stream is there. The viewer's choice of tracks comes first: playbin3
// accepts a selection from here on only, and a page that is notified of "loaded" finds it made.
void Load::onPrerolled() {
  if (watch_.isSelectionAwaited()) {
    return;
  }
  if (streams_connected_) {
    playbin_->activity().eos_gate->open();
  }
  if (!playbin_->hasDecodedStream()) {
    // Streams without a decoder preroll by having nothing to show. Another may still be coming.
    if (!missing_codecs_.empty()) {
      fail(VEXA_MEDIA_ERROR_FORMAT, "missing: " + *missing_codecs_.begin());
    } else {
      watch_.awaitAnotherStream();
    }
    return;
  }
  const bool drops_video = tracks_.current(VEXA_MEDIA_PLAYER_TRACK_VIDEO) != kNoTrack &&
                           !tracks_.isPlayed(VEXA_MEDIA_PLAYER_TRACK_VIDEO);
  const int audio = tracks_.current(VEXA_MEDIA_PLAYER_TRACK_AUDIO);
  const int text = tracks_.current(VEXA_MEDIA_PLAYER_TRACK_SUBTITLE);
  const TrackPreferences& preferences = host_.settings->preferences;
  const int wanted_audio = tracks_.preferredAudio(preferences);
  const int wanted_text = tracks_.list().preferredSubtitle(preferences, text);
  const bool is_text_in_band = wanted_text != text && wanted_text != kNoTrack;
  if (wanted_audio == audio && !is_text_in_band && !drops_video) {
    announceLoaded();
    return;
  }
  if (drops_video) {
    tracks_.setCurrent(VEXA_MEDIA_PLAYER_TRACK_VIDEO, kNoTrack);
  }
  tracks_.setCurrent(VEXA_MEDIA_PLAYER_TRACK_AUDIO, wanted_audio);
  tracks_.setCurrent(VEXA_MEDIA_PLAYER_TRACK_SUBTITLE, wanted_text);
  watch_.awaitSelection();
  if (!playbin_->selectStreams(tracks_.streamIds())) {
    announceLoaded();
  }
}

void Load::announceLoaded() {
  watch_.awaitNothing();
  dumpGraph(playbin_->element(), "vexa-preroll");
  playbin_->findStartOffset();
  reportDurationIfGrown();
  reportSizeIfChanged();
  announceTracks();
  if (frame_size_.width > 0) {
    host_.screen->onFirstFrame();
  }
  reportState(VEXA_MEDIA_PLAYER_STATE_LOADED);
  phase_ = Phase::kReady;
  applySubtitles();
  applyEarlyRequests();
  applyPlayState();
}

// What was requested while the media was loading.
void Load::applyEarlyRequests() {
  const PendingSeek::Target early = seek_.end();
  const PendingSeek::Owed owed = seek_.owed();
  if (owed.seeks == 0 && !owed.rate) {
    return;
  }
  if (playbin_->isSeekable() && launchSeek(early.position.value_or(startPosition()), rate_)) {
    if (owed.seeks > 0) {
      reportState(VEXA_MEDIA_PLAYER_STATE_SEEKING);
    }
    return;
  }
  rate_ = 1.0;
  seek_.forgetRate();
  reportOwed();
  settle();
}

void Load::announceTracks() {
  tracks_.announce();
  for (Track& track : std::exchange(host_.settings->early_subtitles, {})) {
    tracks_.addExternal(std::move(track));
  }
  const int chosen = tracks_.list().indexOf(VEXA_MEDIA_PLAYER_TRACK_SUBTITLE,
                                            std::exchange(host_.settings->early_choice, {}));
  if (chosen != kNoTrack) {
    chooseExternal(chosen);
  }
  for (const VexaMediaPlayerTrackType_e type : kTrackTypes) {
    if (!tracks_.list().ofType(type)->empty()) {
      reportTracks(type);
    }
  }
  announceCueTracks();
}

void Load::onFrameSize() {
  if (phase_ != Phase::kLoading) {
    reportSizeIfChanged();
  }
}

void Load::reportSizeIfChanged() {
  FrameSize size;
  if (!host_.screen->frameSize(&size) || size == frame_size_) {
    return;
  }
  frame_size_ = size;
  emit(frameSizeReport(size));
}

// A transport stream estimates less after each seek; the first estimate was the right one.
void Load::reportDurationIfGrown() {
  GstClockTime duration = 0;
  if (!playbin_->duration(&duration)) {
    return;
  }
  if (GST_CLOCK_TIME_IS_VALID(duration_) && duration < duration_ + kDurationStep) {
    return;
  }
  duration_ = duration;
  reported_duration_ = duration;
  emit(durationReport(duration));
}

// Fragments without an index and live recordings go on beyond the duration that was estimated: it
// follows the position then, reported once a second and at the end.
void Load::extendDuration(bool is_final) {
  if (!GST_CLOCK_TIME_IS_VALID(duration_) || rate_ < 0 || seek_.isActive()) {
    return;
  }
  GstClockTime position = 0;
  if (!is_final && playbin_->position(&position)) {
    duration_ = std::max(duration_, position);
  }
  const GstClockTime step = is_final ? kDurationStep : GST_SECOND;
  if (duration_ >= reported_duration_ + step) {
    reported_duration_ = duration_;
    emit(durationReport(duration_));
  }
}

void Load::fail(VexaMediaError_e error, const std::string& words) {
  noteError(words);
  fail(error);
}

// Ends the load with its only error report; the player releases it after the present step.
void Load::fail(VexaMediaError_e error) {
  if (!isAlive()) {
    return;
  }
  dumpGraph(playbin_->element(), "vexa-error");
  phase_ = Phase::kFailed;
  for (const int index : takeCueTracks()) {
    host_.emit({}, cueTrackRemovalReport(index));
  }
  emit(errorReport(error));
}

}  // namespace vexa_gst
