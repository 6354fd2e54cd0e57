// The player that the browser feeds frame by frame.
#ifndef VMP_MSE_MSE_PLAYER_IMPL_H_
#define VMP_MSE_MSE_PLAYER_IMPL_H_

#include <atomic>
#include <cstdint>
#include <string>

#include "base/call_site.h"
#include "interface/media_player.h"
#include "interface/mse_data_sink.h"
#include "vexa_mse_engine.h"
#include "vmp/player_state.h"
#include "vmp/result.h"

namespace vexa {

// One engine MSE player per object, and the data sink that feeds it.
//
// Threads: the browser's media thread calls both interfaces; the engine's event thread calls the
// static callbacks. Nothing is locked.
class VmpMseImpl final : public IMediaPlayer, public IMseDataSink {
 public:
  explicit VmpMseImpl(int id);
  ~VmpMseImpl() override;
  VmpMseImpl(const VmpMseImpl&) = delete;
  VmpMseImpl& operator=(const VmpMseImpl&) = delete;

  void setPlayerListener(IMediaPlayerListener* listener) override;
  int getPlayerId() override { return player_id_; }
  VexaLoadType getLoadType() override { return LOAD_TYPE_MSE; }
  int seek(double seconds) override;
  int stop(bool reserved) override;
  int destroy(bool reserved) override;
  int setVideoWindow(const VexaRect& rect, bool reserved) override;
  int getVideoWindow(VexaRect* rect) override;
  int getCurrentPosition(double* seconds) override;
  int setPlayRate(int rate) override;
  int setParam(const ParamType& type, const void* data, unsigned int size) override;
  int getParam(const ParamType& type, void* data, unsigned int* size) override;
  IMseDataSink* attachMSEDataSink() override { return this; }

  // Not offered: refused without a trace.
  int load(const char*) override { return kUnsupported; }
  int play() override { return kUnsupported; }
  int pause() override { return kUnsupported; }
  int getVideoSize(unsigned int*, unsigned int*) override { return kUnsupported; }
  int getDuration(double*) override { return kUnsupported; }
  int setVolume(int) override { return kUnsupported; }
  int getTrackCount(const VexaTrackType&, unsigned int*) override { return kUnsupported; }
  int getTrackByIndex(const VexaTrackType&, int, void*) override { return kUnsupported; }
  int selectTrack(const VexaTrackType&, int) override { return kUnsupported; }
  int unselectTrack(const VexaTrackType&, int) override { return kUnsupported; }
  int extensionOperation2() override { return kUnsupported; }
  int setDrmSystem(unsigned int, const std::string&) override { return kFailed; }

  // The data sink's operations, which also have slots of their own after those of IMediaPlayer:
  // 28 to 35 of the primary table, in this order. The order is fixed; append only.
  int open() override;                                            // 28
  int flush(bool) override { return kOk; }                        // 29
  int setAudioParam(int codec, int freq, int channels) override;  // 30
  int setVideoParam(int codec, int width, int height) override;   // 31
  int setCodecData(const unsigned char* data, unsigned int size,
                   unsigned int flags) override;    // 32
  int setAudioVolume(int volume) override;          // 33
  int setOpenHDRInfo(VideoColor_& color) override;  // 34
  int appendFrame(const unsigned char* data, unsigned int size, unsigned int timestamp,
                  unsigned int flags, DRMHeader_* drmHeader) override;  // 35

 private:
  // Engine callbacks; the context is the player.
  static void VexaMediaPlayerState_eChangeCb(void* context, VexaMsePlayerState_e state);
  static void VmpFirstFrameRenderedCb(void* context);
  static void VmpMseBufferStateCb(void* context, VexaMsePlayerBufferState_e state);
  static void VmpMseEndOfStreamCb(void* context);
  // Has the error callback's signature but stays out of the record: this player reports no errors.
  static void VmpErrorCb(void* context, VexaMediaError_e error, VexaMediaSubError_e sub_error);

  void NotifyCurrentPlayState(VexaMediaPlayerPlayState state);
  int feedFrame(uint32_t kind, const unsigned char* data, unsigned int size,
                unsigned int timestamp);
  int appendTraced(uint32_t kind, const unsigned char* data, unsigned int size,
                   unsigned int timestamp, unsigned int flags, CallSite site);
  int appendMark(uint32_t kind, CallSite site);

  // Where a callback's event goes. `listener` is null, after the note "NULL point", when there is
  // no player or no listener.
  struct Receiver {
    VmpMseImpl* player;
    IMediaPlayerListener* listener;
  };
  static Receiver receiver(void* context, CallSite site = CallSite::here());
  IMediaPlayerListener* listenerOrNote(CallSite site = CallSite::here());

  const int player_id_;
  int play_rate_ = -1;  // Unit: thousandths; the last one requested, -1 for none
  VexaRect window_ = {0, 0, 0, 0};
  // Stream kinds that have had a frame, and those marked ended. Only ever grow: neither a seek nor
  // a stop starts the count again.
  uint32_t fed_streams_ = 0;
  uint32_t ended_streams_ = 0;

  // Shared with the engine's thread.
  std::atomic<IMediaPlayerListener*> listener_{nullptr};  // borrowed from the browser
  std::atomic<VexaMsePlayerHandle> engine_{nullptr};      // null: creation failed, or destroyed
  std::atomic<VexaMediaPlayerPlayState> last_state_{PLAY_STATE_NULL};
};

}  // namespace vexa

#endif  // VMP_MSE_MSE_PLAYER_IMPL_H_
