// One URL player.
#ifndef PLATFORM_GSTREAMER_URL_URL_PLAYER_H_
#define PLATFORM_GSTREAMER_URL_URL_PLAYER_H_

#include <memory>
#include <string>

#include "base/mutex.h"
#include "platform/gstreamer/base/event_loop.h"
#include "platform/gstreamer/screen/screen.h"
#include "platform/gstreamer/url/load.h"
#include "vexa_media_engine.h"

namespace vexa_gst {

// Remembers what holds from load to load, and passes everything else on to the present load.
//
// Threads:
//   callers     every public operation, under `mutex_`
//   event loop  messages of the pipeline and ticks under `mutex_`; reports without it
//   streaming   post to the event loop and touch only what guards itself (screen, subtitles)
//
// The rule for both players of this platform: a player's mutex guards its state. It is never held
// during a callback, because the library calls straight back, and nothing waits with it held, not
// for a thread, the network or a decoder, because a browser's main thread may be waiting for it.
// Stopping a pipeline joins its threads, so it runs without the mutex (`PipelineTeardown`). Calls
// into a pipeline that return at once (properties, queries, seeks, changes between paused and
// playing) are made with it held, so that they cannot meet the pipeline's end; no thread of a
// pipeline ever takes the mutex.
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
  using SharedTeardown = std::shared_ptr<PipelineTeardown>;

  void prepareHost();
  void emit(const std::weak_ptr<Load>& of, Report report);
  void deliver(const std::weak_ptr<Load>& of, bool is_of_load, const Report& report);
  void runStep(const std::weak_ptr<Load>& of, const LoadHost::Step& step);
  void stepPresentLoad(const LoadHost::Step& step);
  void onTick();

  bool beginLoad() VEXA_REQUIRES(mutex_);
  SharedTeardown retireLoad() VEXA_REQUIRES(mutex_);
  SharedTeardown releaseLoad() VEXA_REQUIRES(mutex_);
  Load* alive() VEXA_REQUIRES(mutex_);
  void beginAgain(const std::shared_ptr<Load>& load);
  bool isEarlySubtitle(const std::string& url) VEXA_REQUIRES(mutex_);

  EventLoop loop_;
  Screen screen_;
  LoadHost host_;  // written before the event thread starts

  vexa::Mutex mutex_;
  VexaMediaPlayerCallbacks callbacks_ VEXA_GUARDED_BY(mutex_){};
  bool is_shut_down_ VEXA_GUARDED_BY(mutex_) = false;
  bool is_stop_reported_ VEXA_GUARDED_BY(mutex_) = false;
  PlayerSettings settings_ VEXA_GUARDED_BY(mutex_);
  std::string uri_ VEXA_GUARDED_BY(mutex_);  // of the latest load; `start` after `stop` needs it
  // Null before the first load and after `stop`.
  std::shared_ptr<Load> load_ VEXA_GUARDED_BY(mutex_);
  SharedTeardown teardown_ VEXA_GUARDED_BY(mutex_);  // the latest one
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_URL_PLAYER_H_
