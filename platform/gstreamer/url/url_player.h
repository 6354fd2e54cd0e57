// One URL player on a playbin3 pipeline.
#ifndef PLATFORM_GSTREAMER_URL_URL_PLAYER_H_
#define PLATFORM_GSTREAMER_URL_URL_PLAYER_H_

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/gstreamer/base/error_map.h"
#include "platform/gstreamer/base/event_loop.h"
#include "platform/gstreamer/base/gst_ref.h"
#include "platform/gstreamer/screen/screen.h"
#include "platform/gstreamer/url/external_subtitle.h"
#include "platform/gstreamer/url/pipeline_teardown.h"
#include "platform/gstreamer/url/tracks.h"
#include "vexa_media_engine.h"

namespace vexa_gst {

// Threads:
//   callers     every public operation, under `mutex_`; nothing there waits
//   event loop  messages of the pipeline under `mutex_`; reports to the library without it
//   streaming   post to the event loop and touch only what guards itself (screen, subtitles)
//
// Reports take the way through the event loop's queue, wherever they arise: that keeps them in
// order, outside of every call, and lets a report of an abandoned load be dropped.
class UrlPlayer : public std::enable_shared_from_this<UrlPlayer> {
 public:
  // Null when the event thread cannot be started.
  static std::shared_ptr<UrlPlayer> create();

  UrlPlayer();
  UrlPlayer(const UrlPlayer&) = delete;
  UrlPlayer& operator=(const UrlPlayer&) = delete;

  // Ends playback and reports. No report begins after this has returned. Once, before the end.
  void shutdown();

  // The operations of the engine contract; true is success.
  bool registerCallbacks(const VexaMediaPlayerCallbacks& callbacks);
  bool setProxy(const char* proxy);
  bool setUserAgent(const char* user_agent);
  bool setLoop(int count);
  bool setDeviceConfig(const char* audio_lang, int audio_description, const char* sub_lang);
  bool enableSubtitle(bool on);
  bool setAudienceAge(int age);
  bool setFontPath(const char* path);

  bool load(const char* url);
  bool start();
  bool pause();
  bool stop();
  bool seek(double milliseconds);
  bool setPlayRate(double rate);
  bool setVolume(int percent);

  bool getPosition(double* seconds);
  bool getDuration(double* seconds);
  bool getBuffered(double* start_end);
  bool getSeekableRange(double* start_end);
  bool getStartDate(double* milliseconds);

  bool setVideoRect(const VexaRect& rect);

  bool getTrackCount(VexaMediaPlayerTrackType_e type, unsigned int* count);
  bool getTrackInfo(VexaMediaPlayerTrackType_e type, int index, VexaMediaPlayerTrackInfo_t* info);
  bool selectTrack(VexaMediaPlayerTrackType_e type, int index);
  bool unselectTrack(VexaMediaPlayerTrackType_e type, int index);
  bool addSubtitle(const char* url, const char* kind, const char* label, const char* language);
  bool selectSubtitle(const char* url);

  bool setDrmSystem(uintptr_t drm_system, const void* session, int session_size);
  bool setDrmInitiator(const char* la_url, const char* custom_data);

 private:
  using Clock = std::chrono::steady_clock;
  using Report = std::function<void(const VexaMediaPlayerCallbacks&)>;

  enum class Phase {
    kIdle,     // nothing loaded, or stopped
    kLoading,  // before state 4
    kReady,    // playing or paused
    kEnded,    // played to the end; `start` begins anew
    kFailed,   // an error was reported; `load` or `stop` leads out
  };

  // A flushing seek on its way through the pipeline, and what it was made for. Seeks that are asked
  // for meanwhile wait, the last one wins, and all of them are reported done together.
  struct Flight {
    bool is_active = false;
    unsigned seeks_to_report = 0;
    bool report_rate = false;
    std::optional<GstClockTime> next_target;
    std::optional<double> next_rate;
  };

  // What moves while a pipeline is alive: shown position, bytes fetched, fill of the buffer.
  struct Progress {
    gint64 position = -1;
    gint64 bytes = -1;
    int buffered = -1;
    unsigned messages = 0;
    bool operator==(const Progress& other) const {
      return position == other.position && bytes == other.bytes && buffered == other.buffered &&
             messages == other.messages;
    }
  };

  // What the pipeline's threads see of a load; lives as long as they do.
  struct PipelineContext {
    std::weak_ptr<UrlPlayer> player;
    uint64_t load = 0;
    std::atomic<unsigned> seek_number{0};
    HttpSettings http;
    std::shared_ptr<PipelineActivity> activity = std::make_shared<PipelineActivity>();
  };

  // --- Reports (gst_player.cpp) ---
  void emit(Report report);
  void reportState(VexaMediaPlayerState_e state);
  void deliver(uint64_t load, const Report& report);
  void post(uint64_t load, void (UrlPlayer::*step)());

  // --- Loading (gst_player_load.cpp) ---
  bool beginLoad(const std::string& uri);
  bool buildPipeline(const std::string& uri);
  void connectPipeline();
  static void onSourceSetup(GstElement* playbin, GstElement* source, gpointer context);
  void onSource(GstElement* source);
  void onElement(GstElement* element);
  static void postElement(gpointer context, GstElement* element,
                          void (UrlPlayer::*step)(GstElement*));
  static void onDeepElementAdded(GstBin* bin, GstBin* sub_bin, GstElement* element,
                                 gpointer context);
  static GstPadProbeReturn onTextBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer context);
  void releasePipeline();
  void onPrerolled();
  bool hasDecodedStream();
  void announceLoaded();
  void announceTracks();
  void applyEarlyRequests();
  void reportSizeIfChanged();
  void reportDurationIfGrown();
  void fail(VexaMediaError_e error);

  // --- Messages of the pipeline (gst_player_bus.cpp) ---
  static GstBusSyncReply onBusMessage(GstBus* bus, GstMessage* message, gpointer context);
  void handleMessage(uint64_t load, unsigned seek_number, GstMessage* message);
  void onElementMessage(GstMessage* message);
  bool onInitData(GstMessage* message);
  void onBuffering(GstMessage* message);
  void onStreamCollection(GstMessage* message);
  void onStreamsSelected(GstMessage* message);
  void onTags(GstMessage* message);
  void onEndOfStream();
  bool endsEarly() const;
  void onTick();
  void watchPlayback();
  bool isNetwork() const;
  Progress progress();

  // --- Transport (gst_player.cpp) ---
  bool launchSeek(GstClockTime target, double rate);
  bool seekOrQueue(std::optional<GstClockTime> target, std::optional<double> rate);
  void finishFlight();
  void refreshPicture();
  void applyPlayState();
  void settle();
  bool isSeekable();
  bool isActive() const { return phase_ == Phase::kReady || phase_ == Phase::kEnded; }

  // --- Questions (gst_player_query.cpp) ---
  bool queryPosition(GstClockTime* position);
  void findOrigin();
  bool queryBuffered(double position, double* start_end);

  // --- Tracks (gst_player_tracks.cpp) ---
  bool sendSelection();
  void reportTracks(VexaMediaPlayerTrackType_e type);
  void announceCueTracks();
  void removeCueTracks();
  void onCue(const std::string& stream_id, const Cue& cue);
  void applySubtitles();
  void chooseExternal(int index);
  void leaveExternal();
  void setKindHidden(VexaMediaPlayerTrackType_e type, bool hidden);
  bool isSelected(VexaMediaPlayerTrackType_e type, int index) const;
  static std::size_t slot(VexaMediaPlayerTrackType_e type) {
    return static_cast<std::size_t>(type - 1);
  }

  EventLoop loop_;
  Screen screen_;

  std::mutex mutex_;  // guards everything below
  VexaMediaPlayerCallbacks callbacks_{};
  bool is_shut_down_ = false;

  // Remembered from call to call.
  HttpSettings http_;
  TrackPreferences preferences_;
  std::optional<bool> subtitles_enabled_;
  int passes_ = 1;
  int volume_ = 100;
  int audience_age_ = 0;
  std::vector<Track> external_before_load_;
  std::string chosen_before_load_;  // URL of one of them

  // The present load.
  std::atomic<uint64_t> load_{0};
  std::string uri_;
  Phase phase_ = Phase::kIdle;
  VexaMediaPlayerState_e reported_{};
  GstRef<GstElement> pipeline_;
  GstRef<GstElement> audio_sink_;
  GstRef<GstElement> http_source_;       // for single files
  GstRef<GstElement> adaptive_demuxer_;  // for segmented media
  bool is_transport_stream_ = false;
  bool tells_duration_ = false;     // the container or playlist states it; others are estimated
  bool streams_connected_ = false;  // the framework has told its first selection
  std::shared_ptr<PipelineContext> context_;
  std::shared_ptr<PipelineTeardown> last_teardown_;
  bool wants_play_ = false;
  bool pause_asked_ = false;
  bool is_buffering_ = false;
  std::map<const void*, int> buffer_levels_;  // Unit: percent, by the element that reports
  int passes_left_ = 1;
  double rate_ = 1.0;
  std::optional<GstClockTime> start_target_;
  Flight flight_;
  GstClockTime origin_ = 0;  // the framework's time of the media's first frame
  GstClockTime last_position_ = GST_CLOCK_TIME_NONE;
  GstClockTime duration_ = GST_CLOCK_TIME_NONE;
  FrameSize frame_size_;
  std::optional<double> start_date_;  // Unit: milliseconds since 1970.
  std::set<std::string> told_init_data_;

  // Faults that show only by what does not happen.
  int http_status_ = kNoHttpStatus;
  std::set<std::string> missing_codecs_;
  std::optional<Clock::time_point> nothing_to_play_since_;
  std::optional<Clock::time_point> selection_awaited_since_;
  Progress last_progress_;
  Clock::time_point last_progress_at_;
  unsigned message_count_ = 0;

  // Tracks. `current_` is the index in use of each kind; a kind can be hidden while its stream
  // flows on, because playbin3 loses the end of stream of a kind that was switched off and on.
  TrackList tracks_;
  bool tracks_known_ = false;
  std::array<int, 3> current_{{kNoTrack, kNoTrack, kNoTrack}};
  std::array<bool, 3> hidden_{{false, false, false}};
  int selected_external_ = kNoTrack;
  bool subtitle_was_chosen_ = false;
  std::vector<int> announced_cue_tracks_;
  std::set<std::string> reported_cues_;
  std::vector<std::pair<std::string, Cue>> early_cues_;  // of before their tracks were told
  std::unique_ptr<ExternalSubtitle> external_;
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_URL_PLAYER_H_
