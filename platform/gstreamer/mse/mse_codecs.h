// How this platform plays what `VexaMseCodec_e` names.
#ifndef PLATFORM_GSTREAMER_MSE_MSE_CODECS_H_
#define PLATFORM_GSTREAMER_MSE_MSE_CODECS_H_

#include "vexa_mse_engine.h"

namespace vexa_gst {

enum class MseCodec {
  kUnknown,  // the stream is not described: typefind decides
  kMpegVideo,
  kVp9,
  kH264,
  kHevc,
  kMpegAudio,
  kAac,
  kAc3,
  kOpus,
};

struct MseCodecRow {
  int engine_id;
  VexaMseFrameType_e kind;
  MseCodec codec;
  const char* caps;  // of whole frames; what the first frame shows is added
};

constexpr MseCodecRow kMseCodecs[] = {
    {VEXA_MSE_CODEC_MPEG_VIDEO, VEXA_MSE_FRAME_VIDEO, MseCodec::kMpegVideo,
     "video/mpeg, mpegversion=(int)2, systemstream=(boolean)false"},  // MPEG-1 as well
    {VEXA_MSE_CODEC_VP9, VEXA_MSE_FRAME_VIDEO, MseCodec::kVp9, "video/x-vp9"},
    {VEXA_MSE_CODEC_H264, VEXA_MSE_FRAME_VIDEO, MseCodec::kH264,
     "video/x-h264, stream-format=(string)byte-stream, alignment=(string)au"},
    {VEXA_MSE_CODEC_HEVC, VEXA_MSE_FRAME_VIDEO, MseCodec::kHevc,
     "video/x-h265, stream-format=(string)byte-stream, alignment=(string)au"},
    {VEXA_MSE_CODEC_MPEG_AUDIO, VEXA_MSE_FRAME_AUDIO, MseCodec::kMpegAudio,
     "audio/mpeg, mpegversion=(int)1"},
    {VEXA_MSE_CODEC_AAC, VEXA_MSE_FRAME_AUDIO, MseCodec::kAac, "audio/mpeg, mpegversion=(int)4"},
    {VEXA_MSE_CODEC_AC3, VEXA_MSE_FRAME_AUDIO, MseCodec::kAc3,
     "audio/x-ac3"},  // E-AC-3 too, by its first frame
    {VEXA_MSE_CODEC_OPUS, VEXA_MSE_FRAME_AUDIO, MseCodec::kOpus,
     "audio/x-opus, channel-mapping-family=(int)0"},
};

// Null for an id that is not played, or not as a stream of that kind.
constexpr const MseCodecRow* findMseCodec(VexaMseFrameType_e kind, int engine_id) {
  for (const MseCodecRow& row : kMseCodecs) {
    if (row.engine_id == engine_id && row.kind == kind) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_MSE_MSE_CODECS_H_
