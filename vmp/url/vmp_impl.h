// The player for media that the engine fetches itself from a URL.
#ifndef VMP_URL_VMP_IMPL_H_
#define VMP_URL_VMP_IMPL_H_

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "interface/media_player.h"
#include "log/media_log_macros.h"
#include "vexa_media_engine.h"
#include "vmp/player_state.h"
#include "vmp/url/aspect_ratio.h"
#include "vmp/url/shared_rect.h"

namespace vexa {

// One engine player per object.
//
// Threads: the browser's media thread calls the IMediaPlayer operations; the engine's event thread
// calls the static callbacks, and through the listener's events any operation may be entered there
// too. Nothing is locked but the once-per-process set-up of the engine.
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

  // The player behind a callback's context. Null, after noting "NULL point" under the callback's
  // name, when there is none or nobody listens to it.
  static VmpImpl* receiver(void* context, const char* file = __builtin_FILE(),
                           const char* function = __builtin_FUNCTION(),
                           int line = __builtin_LINE());

  // Calls the listener, or notes "NULL point" under the caller's name when there is none. The
  // listener is loaded anew for each event: it may have been taken away inside the one before.
  template <typename Event>
  void tell(Event event, const char* file = __builtin_FILE(),
            const char* function = __builtin_FUNCTION(), int line = __builtin_LINE()) {
    IMediaPlayerListener* const listener = listener_.load();
    if (listener == nullptr) {
      noteNullPoint(this, file, function, line);
      return;
    }
    event(*listener);
  }
  static void noteNullPoint(const void* object, const char* file, const char* function, int line);

  void NotifyCurrentPlayState(VexaMediaPlayerPlayState state);
  void onMetaDuration(double duration);
  int saveVideoSize(unsigned int width, unsigned int height);
  int UpdateVideoWindowByAspectRatio();
  int sendVideoRect(const VexaRect& rect);
  void blankVideo(const char* function = __builtin_FUNCTION(), int line = __builtin_LINE());
  void bindDrmAgent();
  void SetDeviceConfig();
  void initialiseEngineOnce(const char* function = __builtin_FUNCTION());
  void registerCallbacks();
  int setLoopCount(const void* data, const char* function = __builtin_FUNCTION());
  int addSubtitle(const void* data, const char* function = __builtin_FUNCTION());
  int setText(ParamType type, const std::string& text, const char* function = __builtin_FUNCTION());
  bool forcesVod(const char* url, const char* function = __builtin_FUNCTION());
  void takeDisplay();
  void releaseDisplay();
  static int answer(int engine_result) { return engine_result == 0 ? kOk : kFailed; }

  // One engine initialisation for all players, never undone and never retried.
  static std::atomic<bool> vmp_init_flag;
  static std::mutex vmp_init_mutex_;

  const int player_id_;
  const VexaLoadType load_type_;
  int32_t loop_count_ = 1;  // passes that the next load asks for
  int play_rate_ = -1;      // Unit: thousandths; the last one asked for, -1 for none

  // Shared with the engine's thread.
  std::atomic<IMediaPlayerListener*> listener_{nullptr};  // borrowed from the browser
  std::atomic<VexaMediaPlayerHandle> engine_{nullptr};    // null: creation failed, or destroyed
  std::atomic<VexaMediaPlayerPlayState> last_state_{PLAY_STATE_NULL};
  std::atomic<bool> first_frame_reported_{false};  // once in the player's life
  std::atomic<bool> seeking_{false};
  std::atomic<uint32_t> seeks_done_{0};
  std::atomic<bool> seek_in_call_{false};  // the engine is being asked for seek_asked_
  std::atomic<double> seek_asked_{0.0};    // Unit: seconds
  std::atomic<double> seek_target_{0.0};   // Unit: seconds, as asked for
  std::atomic<double> duration_{0.0};      // Unit: seconds; 0 while unknown
  SharedRect window_;                      // as asked for; written by the browser's thread only
  std::atomic<uint64_t> video_size_{~uint64_t{0}};  // width in the low half, height in the high
};

// The two halves of a stored picture size. Unit: display pixels, kUnknownSize before any report.
constexpr uint64_t packSize(uint32_t width, uint32_t height) {
  return uint64_t{height} << 32 | width;
}
constexpr uint32_t widthOf(uint64_t size) { return static_cast<uint32_t>(size); }
constexpr uint32_t heightOf(uint64_t size) { return static_cast<uint32_t>(size >> 32); }

// A byte string of exactly `size` bytes. Throws std::logic_error for null with a size, in the words
// that the target's standard library has for it.
std::string copyBytes(const void* data, std::size_t size);

}  // namespace vexa

#endif  // VMP_URL_VMP_IMPL_H_
