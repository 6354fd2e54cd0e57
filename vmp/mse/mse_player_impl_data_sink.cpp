#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "log/browser_log.h"
#include "vmp/mse/mse_player_impl.h"

namespace vexa {
namespace {

// The browser's timestamps are milliseconds, the engine's nanoseconds.
constexpr uint64_t kTimestampFactor = 1000000;

// The word by which a developer finds these lines in a long log.
constexpr char kTagWord[] = "vexa_mse_eos";

constexpr VexaMseCodec_e kNoCodec = {};

// By browser codec id.
constexpr VexaMseCodec_e kEngineCodecs[] = {
    kNoCodec,                   // 0
    VEXA_MSE_CODEC_HEVC,        // 1
    kNoCodec,                   // 2
    VEXA_MSE_CODEC_MPEG_AUDIO,  // 3
    VEXA_MSE_CODEC_AAC,         // 4
    VEXA_MSE_CODEC_AC3,         // 5
    VEXA_MSE_CODEC_OPUS,        // 6
    VEXA_MSE_CODEC_MPEG_VIDEO,  // 7
    VEXA_MSE_CODEC_VP9,         // 8
    VEXA_MSE_CODEC_H264,        // 9
};
static_assert(std::size(kEngineCodecs) == MSE_CODEC_H264 + 1);

// Writes the engine's id for the browser's; leaves it alone and returns -1 for an unknown one.
int mseCodecMap(int browser_codec, int* engine_codec) {
  const VexaMseCodec_e codec = rowOr(kEngineCodecs, browser_codec, kNoCodec);
  if (codec == kNoCodec) {
    return kFailed;
  }
  *engine_codec = codec;
  return kOk;
}

// Codec data as far as it is a text: up to a terminator or its own end.
std::string_view asText(const unsigned char* data, unsigned int size) {
  if (data == nullptr) {
    return {};
  }
  const auto* const text = reinterpret_cast<const char*>(data);
  return {text, strnlen(text, size)};
}

}  // namespace

int VmpMseImpl::setAudioParam(int codec, int freq, int channels) {
  BLOG_SCOPE(this, "enter.");
  BLOG_INFO(this, "codec:", codec, ", freq:", freq, ", channels:", channels);
  int engine_codec = 0;
  if (mseCodecMap(codec, &engine_codec) != kOk) {
    BLOG_FAILURE(this, "codec:", codec, " is invalid!");
    return kFailed;
  }
  if (vexa_mse_player_set_audio_param(engine_.load(), engine_codec, freq, channels) != 0) {
    BLOG_FAILURE(this, "call vexa_mse_player_set_audio_param fail.");
    return kFailed;
  }
  return kOk;
}

int VmpMseImpl::setVideoParam(int codec, int width, int height) {
  BLOG_SCOPE(this, "enter.");
  BLOG_INFO(this, "codec:", codec, ", width:", width, ", height:", height);
  int engine_codec = 0;
  if (mseCodecMap(codec, &engine_codec) != kOk) {
    BLOG_FAILURE(this, "codec:", codec, " is invalid!");
    return kFailed;
  }
  if (vexa_mse_player_set_video_param(engine_.load(), engine_codec, width, height) != 0) {
    BLOG_FAILURE(this, "call vexa_mse_player_set_video_param fail.");
    return kFailed;
  }
  return kOk;
}

int VmpMseImpl::setCodecData(const unsigned char* data, unsigned int size, unsigned int flags) {
  BLOG_SCOPE(this, "enter.");
  BLOG_INFO(this, "[it's not really set] code:", asText(data, size), ", size:", size, ", flags:0x",
            std::hex, flags);
  return kOk;
}

int VmpMseImpl::setOpenHDRInfo(VideoColor_& /*color*/) {
  BLOG_SCOPE(this, "enter.");
  BLOG_INFO(this, "[it's not really set] load type:", getLoadType());
  return kOk;
}

int VmpMseImpl::appendFrame(const unsigned char* data, unsigned int size, unsigned int timestamp,
                            unsigned int flags, DRMHeader_* /*drmHeader*/) {
  const uint32_t kind = (flags & kMseFrameAudio) != 0 ? VEXA_MSE_FRAME_AUDIO : VEXA_MSE_FRAME_VIDEO;
  // Most frames pass untraced: the level is read once and nothing else is prepared.
  if ((flags & kMseFrameEndOfStream) == 0 && !browserLogEnabled()) {
    return feedFrame(kind, data, size, timestamp);
  }
  return appendTraced(kind, data, size, timestamp, flags, CallSite::here());
}

int VmpMseImpl::feedFrame(uint32_t kind, const unsigned char* data, unsigned int size,
                          unsigned int timestamp) {
  fed_streams_ |= kind;  // a refused frame counts as well
  VexaMseFrame frame = {};
  frame.type = static_cast<int32_t>(kind);
  frame.data = data;
  frame.size = size;
  frame.timestamp = timestamp * kTimestampFactor;
  return vexa_mse_player_append_frame(engine_.load(), &frame) == 0 ? kOk : kFailed;
}

// Out of line: its lines would weigh on every frame.
[[gnu::noinline]] int VmpMseImpl::appendTraced(uint32_t kind, const unsigned char* data,
                                               unsigned int size, unsigned int timestamp,
                                               unsigned int flags, CallSite site) {
  BLOG_INFO_AT(site, this, "enter.");
  const BrowserLogExit exit(site, this);
  if ((flags & kMseFrameEndOfStream) != 0) {
    return appendMark(kind, site);
  }
  if (feedFrame(kind, data, size, timestamp) != kOk) {
    BLOG_FAILURE_AT(site, this, "call vexa_mse_player_append_frame fail. frame type:", kind,
                    " tm:", timestamp);
    return kFailed;
  }
  return kOk;
}

// End of stream is reported once every kind that was fed has been marked. A mark for a kind that
// was never fed keeps the two masks apart from then on; one repeated after the end reports it
// again.
int VmpMseImpl::appendMark(uint32_t kind, CallSite site) {
  ended_streams_ |= kind;
  BLOG_INFO_AT(site, this, kTagWord, " ", "endofstream, mse_wait_set_eos_:", ended_streams_);
  if (ended_streams_ == fed_streams_) {
    BLOG_INFO_AT(site, this, kTagWord, " ", "call vexa_mse_player_set_end_of_stream");
    if (vexa_mse_player_set_end_of_stream(engine_.load()) != 0) {
      BLOG_FAILURE_AT(site, this, "call vexa_mse_player_set_end_of_stream fail.");
    }
  }
  return kOk;
}

}  // namespace vexa
