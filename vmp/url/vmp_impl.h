// The player for media that the engine fetches itself from a URL.
#ifndef VMP_URL_VMP_IMPL_H_
#define VMP_URL_VMP_IMPL_H_

#include <atomic>
#include <cstdint>
#include <string>

#include "base/call_site.h"
#include "base/mutex.h"
#include "interface/media_player.h"
#include "log/media_log_macros.h"
#include "vexa_media_engine.h"
#include "vmp/player_state.h"
#include "vmp/result.h"
#include "vmp/url/seek_state.h"
#include "vmp/url/video_geometry.h"

namespace vexa {

// One engine player per object.
//
// Threads: the browser's media thread calls the IMediaPlayer operations; the engine's event thread
// calls the static callbacks, and through the listener's events any operation may be entered there
// too. Only the once-per-process set-up of the engine is locked while foreign code runs; values
// that belong together have leaf mutexes of their own.
class VmpImpl final : public IMediaPlayer {
 public:
  explicit VmpImpl(VexaLoadType load_type);
  ~VmpImpl() override;
  VmpImpl(const VmpImpl&) = delete;
  VmpImpl& operator=(const VmpImpl&) = delete;

  void setPlayerListener(IMediaPlayerListener* listener) override;
  int getPlayerId() override;
  VexaLoadType getLoadType() override;
  int load(const char* url) override;
  int play() override;
  int pause() override;
  int seek(double seconds) override;
  int stop(bool reserved) override;
  int destroy(bool reserved) override;
  int setVideoWindow(const VexaRect& rect, bool reserved) override;
  int getVideoWindow(VexaRect* rect) override;
  int getVideoSize(unsigned int* width, unsigned int* height) override;
  int getCurrentPosition(double* seconds) override;
  int getDuration(double* seconds) override;
  int setPlayRate(int rate) override;
  int setVolume(int volume) override;
  int setParam(const ParamType& type, const void* data, unsigned int size) override;
  int getParam(const ParamType& type, void* data, unsigned int* size) override;
  int getTrackCount(const VexaTrackType& type, unsigned int* count) override;
  int getTrackByIndex(const VexaTrackType& type, int index, void* info) override;
  int selectTrack(const VexaTrackType& type, int index) override;
  int unselectTrack(const VexaTrackType& type, int index) override;
  int setDrmSystem(unsigned int drmSystemId, const std::string& sessionId) override;

 private:
  // Engine callbacks; the context is the player.
  static void VexaMediaPlayerState_eChangeCb(void* context, VexaMediaPlayerState_e state);
  static void VexaMediaPlayerMetaData_tCb(void* context, VexaMediaPlayerMetaData_t* data);
  static void VmpErrorCb(void* context, VexaMediaError_e error, VexaMediaSubError_e sub_error);
  static void vexa_media_player_startRateChangeCb(void* context, double rate);
  static void vexa_media_player_seekDoneCb(void* context);
  static void VexaMediaPlayerTrackInfo_tChangeCb(void* context, VexaMediaPlayerTrackType_e type);
  static void VmpAddTextCueTrackCb(void* context, VexaMediaPlayerTextCueTrack_t* track);
  static void VmpAddTextCueCb(void* context, VexaMediaPlayerTextCue_t* cue);
  static void VmpRemoveTextCueTrackCb(void* context, int index);
  static void VmpDrmInitDataCb(void* context, int type, const char* data, int size, int request_id);

  // The player that a callback's context points to. Null, after noting "NULL point" under the
  // callback's name, when there is none or it has no listener.
  static VmpImpl* receiver(void* context, CallSite site = CallSite::here());

  // Calls the listener, or notes "NULL point" under the caller's name when there is none. The
  // listener is loaded again for each event: it may have been taken away inside the one before.
  // `notify` is for members, whose lines carry the object, `forward` for engine callbacks.
  template <typename Event>
  void notify(Event event, CallSite site = CallSite::here()) {
    notifyAs(this, event, site);
  }
  template <typename Event>
  void forward(Event event, CallSite site = CallSite::here()) {
    notifyAs(nullptr, event, site);
  }
  template <typename Event>
  void notifyAs(const void* object, Event event, CallSite site) {
    IMediaPlayerListener* const listener = listener_.load();
    if (listener == nullptr) {
      OBJECT_LOG_INFO_AT(object, site, "NULL point");
      return;
    }
    event(*listener);
  }

  void NotifyCurrentPlayState(VexaMediaPlayerPlayState state);
  void onMetaDuration(double duration, CallSite site);
  void notifySeekDone(const SeekState::End& end, CallSite site);
  int saveVideoSize(unsigned int width, unsigned int height);
  int UpdateVideoWindowByAspectRatio();
  int sendVideoRect(const VexaRect& rect);
  void blankVideo(CallSite site = CallSite::here());
  void bindDrmAgent();
  void SetDeviceConfig();
  void initialiseEngineOnce(CallSite site = CallSite::here());
  void registerCallbacks();
  int setLoopCount(const void* data, CallSite site = CallSite::here());
  int addSubtitle(const void* data, CallSite site = CallSite::here());
  int setText(ParamType type, const std::string& text, CallSite site = CallSite::here());
  bool forcesVod(const char* url, CallSite site = CallSite::here());
  void takeDisplay();
  void releaseDisplay();
  static int resultOf(int engine_result) { return engine_result == 0 ? kOk : kFailed; }

  // One engine initialisation for all players, never undone and never retried.
  static std::atomic<bool> vmp_init_flag;
  static Mutex vmp_init_mutex_;

  const int player_id_;
  const VexaLoadType load_type_;
  int32_t loop_count_ = 1;  // passes that the next load requests
  int play_rate_ = -1;      // Unit: thousandths; the last one requested, -1 for none

  // Shared with the engine's thread.
  std::atomic<IMediaPlayerListener*> listener_{nullptr};  // borrowed from the browser
  std::atomic<VexaMediaPlayerHandle> engine_{nullptr};    // null: creation failed, or destroyed
  std::atomic<VexaMediaPlayerPlayState> last_state_{PLAY_STATE_NULL};
  std::atomic<bool> first_frame_reported_{false};  // once in the player's life
  std::atomic<double> duration_{0.0};              // Unit: seconds; 0 while unknown
  SeekState seek_;
  VideoGeometry geometry_;
};

// A byte string of exactly `size` bytes. Throws std::logic_error for null with a size, in the words
// that the target's standard library has for it.
std::string copyBytes(const void* data, std::size_t size);

}  // namespace vexa

#endif  // VMP_URL_VMP_IMPL_H_
