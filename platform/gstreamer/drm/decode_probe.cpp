#include "platform/gstreamer/drm/decode_probe.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace vexa_gst {

namespace {

struct CodecName {
  const char* media;
  AVCodecID codec;
};
// Codecs whose decoders notice noise.
constexpr CodecName kCodecs[] = {
    {"video/x-h264", AV_CODEC_ID_H264},
    {"audio/mpeg", AV_CODEC_ID_AAC},
};

// Demotes libav's messages below every log level, within the byte that a level has: what fails here
// is reported as an error of the pipeline.
constexpr int kSilence = 128;

struct Release {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
template <typename T>
using Owned = std::unique_ptr<T, Release>;

Owned<AVCodecContext> openDecoder(GstCaps* media) {
  const GstStructure* structure = gst_caps_get_structure(media, 0);
  const auto row = std::find_if(std::begin(kCodecs), std::end(kCodecs), [&](const CodecName& name) {
    return gst_structure_has_name(structure, name.media) == TRUE;
  });
  const GValue* value = gst_structure_get_value(structure, "codec_data");
  if (row == std::end(kCodecs) || value == nullptr || !GST_VALUE_HOLDS_BUFFER(value)) {
    return nullptr;
  }
  const AVCodec* codec = avcodec_find_decoder(row->codec);
  Owned<AVCodecContext> decoder(codec == nullptr ? nullptr : avcodec_alloc_context3(codec));
  if (decoder == nullptr) {
    return nullptr;
  }
  GstBuffer* codec_data = gst_value_get_buffer(value);
  const gsize size = gst_buffer_get_size(codec_data);
  if (size > std::numeric_limits<int>::max() / 2) {
    return nullptr;
  }
  decoder->extradata = static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
  if (decoder->extradata == nullptr) {
    return nullptr;
  }
  gst_buffer_extract(codec_data, 0, decoder->extradata, size);
  decoder->extradata_size = static_cast<int>(size);
  decoder->thread_count = 1;
  decoder->log_level_offset = kSilence;
  // A frame that refers to missing ones is no error here.
  decoder->flags |= AV_CODEC_FLAG_OUTPUT_CORRUPT;
  return avcodec_open2(decoder.get(), codec, nullptr) == 0 ? std::move(decoder) : nullptr;
}

Owned<AVPacket> makePacket(const guint8* data, gsize size) {
  Owned<AVPacket> packet(av_packet_alloc());
  if (packet == nullptr || size == 0 || size > std::numeric_limits<int>::max() / 2 ||
      av_new_packet(packet.get(), static_cast<int>(size)) != 0) {
    return nullptr;
  }
  std::memcpy(packet->data, data, size);
  return packet;
}

}  // namespace

bool decodesCleanly(GstCaps* media, const guint8* data, gsize size) {
  const Owned<AVCodecContext> decoder = openDecoder(media);
  const Owned<AVPacket> packet = makePacket(data, size);
  const Owned<AVFrame> frame(av_frame_alloc());
  if (decoder == nullptr || packet == nullptr || frame == nullptr) {
    return true;
  }
  if (avcodec_send_packet(decoder.get(), packet.get()) == AVERROR_INVALIDDATA) {
    return false;
  }
  // The end of the stream brings out what the decoder would hold back.
  avcodec_send_packet(decoder.get(), nullptr);
  const int result = avcodec_receive_frame(decoder.get(), frame.get());
  if (result == AVERROR_INVALIDDATA) {
    return false;
  }
  return result != 0 || frame->decode_error_flags == 0;
}

}  // namespace vexa_gst
