// One load of a player.
#ifndef PLATFORM_GSTREAMER_URL_LOAD_H_
#define PLATFORM_GSTREAMER_URL_LOAD_H_

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/gstreamer/base/error_map.h"
#include "platform/gstreamer/base/http_settings.h"
#include "platform/gstreamer/screen/screen.h"
#include "platform/gstreamer/url/buffering.h"
#include "platform/gstreamer/url/cue_tracks.h"
#include "platform/gstreamer/url/external_subtitle.h"
#include "platform/gstreamer/url/pending_seek.h"
#include "platform/gstreamer/url/playbin.h"
#include "platform/gstreamer/url/reports.h"
#include "platform/gstreamer/url/stall_watch.h"
#include "platform/gstreamer/url/track_selection.h"

namespace vexa_gst {

class Load;

// What a player remembers from load to load.
struct PlayerSettings {
  HttpSettings http;
  TrackPreferences preferences;
  std::optional<bool> subtitles_enabled;  // by the viewer; nothing: undecided
  int passes = 1;                         // 0 or less: endless
  int volume = 100;                       // Unit: percent.
  // Subtitle files that were added before the tracks are known, and the URL of the chosen one.
  std::vector<Track> early_subtitles;
  std::string early_choice;
};

// What a load finds at its player.
struct LoadHost {
  using Step = std::function<void(Load&)>;

  Screen* screen;
  PlayerSettings* settings;
  // Delivers a report, in order, unless `of` has been replaced by then. Null: whatever comes.
  std::function<void(const std::weak_ptr<Load>& of, Report)> emit;
  // Runs a step on the event thread while `of` is the player's present load and has not failed.
  // Thread: any, also after the player's end.
  std::function<void(const std::weak_ptr<Load>& of, Step)> post;
  // As `post`, together with the next step or tick.
  std::function<void(const std::weak_ptr<Load>& of, Step)> post_later;
  // The overlay, as long as the player lives, for streaming threads.
  std::weak_ptr<SubtitleOverlay> subtitles;
};

// Everything that belongs to one load: pipeline, tracks, cues, the pending seek, the stall watch.
// Created for each load, so that nothing of an earlier one is left over; its identity is what
// late messages and reports are compared with.
//
// Thread: every operation runs under the player's mutex, on a caller's thread or the event thread.
// Reports go through the event thread's queue, wherever they arise: that keeps them in order and
// outside of every call.
class Load : public std::enable_shared_from_this<Load> {
 public:
  explicit Load(const LoadHost& host);
  // Takes the place of `cut_short`, with what was requested of that: `begin` loads the media again.
  Load(const LoadHost& host, const Load& cut_short);
  Load(const Load&) = delete;
  Load& operator=(const Load&) = delete;

  // Builds the pipeline and starts loading. False: nothing was started.
  bool begin(const std::string& uri);
  // The same in the place of another load. That it fails is reported.
  void beginAgain(const std::string& uri);

  // The load is over. Returns what stops its pipeline, to be begun without the player's mutex; null
  // when there is none, as before `begin`. Nothing but `takeCueTracks` may follow.
  std::shared_ptr<PipelineTeardown> release();

  // The cue tracks that the library knows and that are to be removed.
  std::vector<int> takeCueTracks() { return cues_.takeAnnounced(); }

  // False once an error was reported: every operation fails then, and only `release` remains.
  bool isAlive() const { return phase_ != Phase::kFailed && phase_ != Phase::kCutShort; }

  // True when the connection was lost before the media could be shown, for the first time. Nothing
  // is reported; another load is to take this one's place.
  bool isCutShort() const { return phase_ == Phase::kCutShort; }

  // The operations of the engine contract; true is success.
  bool start();
  bool pause();
  bool seek(GstClockTime target);
  bool setPlayRate(double rate);
  void setVolume(int percent);

  bool getPosition(GstClockTime* position);
  bool getDuration(GstClockTime* duration) const;
  bool getBuffered(double* start_end);
  bool getSeekableRange(double* start_end);
  bool getStartDate(double* milliseconds) const;

  bool getTrackCount(VexaMediaPlayerTrackType_e type, unsigned int* count) const;
  bool getTrackInfo(VexaMediaPlayerTrackType_e type, int index,
                    VexaMediaPlayerTrackInfo_t* info) const;
  bool selectTrack(VexaMediaPlayerTrackType_e type, int index);
  bool unselectTrack(VexaMediaPlayerTrackType_e type, int index);
  bool hasTracks() const { return tracks_.isAnnounced(); }
  bool hasSubtitle(const std::string& url) const;
  void addSubtitle(Track track);
  bool selectSubtitle(const std::string& url);
  void applySubtitles();

  // Shows what has changed about a frame that stands still.
  void refreshFrame();

  // The size of the video may have changed. A picture that will be turned has its own size first:
  // of loading media, only the first frame's size is reported.
  void onFrameSize();

  // Ten times a second, on the event thread.
  void onTick();

 private:
  enum class Phase {
    kLoading,   // before state 4
    kReady,     // playing or paused
    kEnded,     // played to the end; `start` begins again
    kFailed,    // an error was reported
    kCutShort,  // another load takes its place
  };

  // Where the media comes from.
  struct Source {
    bool is_network = false;
    int http_status = kNoHttpStatus;
    // Why it has failed. What it had sent before is played first.
    VexaMediaError_e error = VEXA_MEDIA_ERROR_NONE;
    bool is_repeated = false;  // what was fetched before had been cut short
  };

  // --- Loading (load.cpp) ---
  void emit(Report report) { host_.emit(weak_from_this(), std::move(report)); }
  void reportState(VexaMediaPlayerState_e state);
  PlaybinEvents events();
  void onPrerolled();
  void announceLoaded();
  void reportSizeIfChanged();
  void announceTracks();
  void applyEarlyRequests();
  void reportDurationIfGrown();
  void extendDuration(bool is_final);
  void fail(VexaMediaError_e error, const std::string& words);
  void fail(VexaMediaError_e error);

  // --- Transport (load_transport.cpp) ---
  bool launchSeek(GstClockTime target, double rate);
  bool seekOrQueue(const PendingSeek::Target& target);
  void finishSeek();
  void reportOwed();
  void applyPlayState();
  void settle();
  GstClockTime startPosition() const;
  bool isActive() const { return phase_ == Phase::kReady || phase_ == Phase::kEnded; }

  // --- Messages of the pipeline (load_messages.cpp) ---
  void onMessage(unsigned seek_number, GstMessage* message);
  void onAsyncDone();
  void onError(GstMessage* message);
  VexaMediaError_e errorOf(GstMessage* message) const;
  bool lacksCodec() const { return phase_ == Phase::kLoading && !missing_codecs_.empty(); }
  bool isSourceLost(GstMessage* message, VexaMediaError_e error);
  void onElementMessage(GstMessage* message);
  bool onInitData(GstMessage* message);
  void onHttpHeaders(const GstStructure* headers);
  void onMissingPlugin(GstMessage* message);
  void onBuffering(GstMessage* message);
  void lookAtBuffers(bool was_holding);
  void onStreamCollection(GstMessage* message);
  void onStreamsSelected(GstMessage* message);
  void onTags(GstMessage* message);
  void onEndOfStream();
  void onLatency();
  void onClockLost();
  void watchPlayback();
  void cutShort();
  StallWatch::Progress progress();

  // --- Tracks (load_tracks.cpp) ---
  void reportTracks(VexaMediaPlayerTrackType_e type) { emit(tracksReport(type)); }
  void announceCueTracks();
  void onCue(const std::string& stream_id, const Cue& cue);
  void setKindHidden(VexaMediaPlayerTrackType_e type, bool hidden);
  void chooseExternal(int index);
  void leaveExternal();

  const LoadHost& host_;
  const PlayedKinds kinds_;
  Source source_;
  std::unique_ptr<Playbin> playbin_;
  Phase phase_ = Phase::kLoading;
  VexaMediaPlayerState_e reported_{};
  PendingSeek seek_;
  StallWatch watch_;
  TrackSelection tracks_;
  CueTracks cues_;
  std::unique_ptr<ExternalSubtitle> external_;

  bool wants_play_ = false;
  bool pause_requested_ = false;
  Buffering buffering_;
  int passes_left_;
  double rate_ = 1.0;
  GstClockTime last_position_ = GST_CLOCK_TIME_NONE;
  GstClockTime duration_ = GST_CLOCK_TIME_NONE;
  GstClockTime reported_duration_ = GST_CLOCK_TIME_NONE;
  FrameSize frame_size_;
  std::optional<double> start_date_;  // Unit: milliseconds since 1970.
  std::set<std::string> reported_init_data_;
  bool streams_connected_ = false;  // the framework has reported its first selection
  std::set<std::string> missing_codecs_;
  unsigned message_count_ = 0;
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_LOAD_H_
