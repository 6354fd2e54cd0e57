#include "apps/play/mse_demuxer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <limits>

#include "interface/mse_data_sink.h"

namespace play {
namespace {

// The browser's ids of what the player can be fed with.
struct CodecRow {
  AVCodecID codec;
  int browser_id;
};
constexpr CodecRow kCodecs[] = {
    {AV_CODEC_ID_HEVC, vexa::MSE_CODEC_HEVC},
    {AV_CODEC_ID_MP2, vexa::MSE_CODEC_MPEG_AUDIO},
    {AV_CODEC_ID_MP3, vexa::MSE_CODEC_MPEG_AUDIO},
    {AV_CODEC_ID_AAC, vexa::MSE_CODEC_AAC},
    {AV_CODEC_ID_AC3, vexa::MSE_CODEC_AC3},
    {AV_CODEC_ID_EAC3, vexa::MSE_CODEC_AC3},
    {AV_CODEC_ID_OPUS, vexa::MSE_CODEC_OPUS},
    {AV_CODEC_ID_MPEG1VIDEO, vexa::MSE_CODEC_MPEG_VIDEO},
    {AV_CODEC_ID_MPEG2VIDEO, vexa::MSE_CODEC_MPEG_VIDEO},
    {AV_CODEC_ID_VP9, vexa::MSE_CODEC_VP9},
    {AV_CODEC_ID_H264, vexa::MSE_CODEC_H264},
};

constexpr size_t kAdtsHeaderSize = 7;

int browserId(AVCodecID codec) {
  for (const CodecRow& row : kCodecs) {
    if (row.codec == codec) {
      return row.browser_id;
    }
  }
  return 0;
}

bool isAdts(const uint8_t* data, size_t size) {
  return size >= kAdtsHeaderSize && data[0] == 0xFF && (data[1] & 0xF6) == 0xF0;
}

// The header that makes an AAC frame complete in itself, after MPEG-4 Audio. `config` is the
// AudioSpecificConfig of the file: type 5 bits, rate index 4, channels 4.
bool appendAdtsHeader(const AVCodecParameters& stream, size_t frame_size,
                      std::vector<uint8_t>* bytes) {
  if (stream.extradata == nullptr || stream.extradata_size < 2) {
    return false;
  }
  const unsigned config = static_cast<unsigned>(stream.extradata[0] << 8 | stream.extradata[1]);
  const unsigned type = config >> 11;
  const unsigned rate = config >> 7 & 15;
  const unsigned channels = config >> 3 & 15;
  const size_t size = frame_size + kAdtsHeaderSize;
  // A header has room for types 1 to 4; the extended ones have type 2, low complexity, at their
  // core. Rate index 15 and 0 channels are spelled out elsewhere, where a header cannot follow.
  const unsigned profile = type >= 1 && type <= 4 ? type - 1 : 1;
  if (rate > 12 || channels == 0 || channels > 7 || size >= 1 << 13) {
    return false;
  }
  const auto low = [](size_t value) { return static_cast<uint8_t>(value & 0xFF); };
  bytes->insert(bytes->end(), {0xFF, 0xF1, low(profile << 6 | rate << 2 | channels >> 2),
                               low((channels & 3) << 6 | size >> 11), low(size >> 3),
                               low((size & 7) << 5 | 0x1F), 0xFC});
  return true;
}

}  // namespace

void MseDemuxer::Close::operator()(AVFormatContext* file) const { avformat_close_input(&file); }
void MseDemuxer::Close::operator()(AVBSFContext* filter) const { av_bsf_free(&filter); }
void MseDemuxer::Close::operator()(AVPacket* packet) const { av_packet_free(&packet); }

MseDemuxer::MseDemuxer() : packet_(av_packet_alloc()) { av_log_set_level(AV_LOG_QUIET); }

MseDemuxer::~MseDemuxer() = default;

std::string MseDemuxer::open(const std::string& file, const EngineOptions& options) {
  AVFormatContext* opened = nullptr;
  AVDictionary* settings = nullptr;
  av_dict_set_int(&settings, "tls_verify", options.insecure ? 0 : 1, 0);
  const int result = avformat_open_input(&opened, file.c_str(), nullptr, &settings);
  av_dict_free(&settings);
  file_.reset(opened);
  if (result < 0) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    return av_make_error_string(text, sizeof text, result);
  }
  if (avformat_find_stream_info(opened, nullptr) < 0) {
    return "its streams cannot be found";
  }
  if (!options.no_video) {
    choose(kMseVideo);
  }
  if (!options.no_audio) {
    choose(kMseAudio);
  }
  if (streams_[kMseVideo].index < 0 && streams_[kMseAudio].index < 0) {
    return "it has no stream that the player takes";
  }
  for (unsigned i = 0; i < opened->nb_streams; ++i) {
    const int index = static_cast<int>(i);
    const bool used = index == streams_[kMseVideo].index || index == streams_[kMseAudio].index;
    if (!used) {
      opened->streams[i]->discard = AVDISCARD_ALL;
    }
  }
  return makeFilter() ? "" : "its video cannot be converted";
}

void MseDemuxer::choose(MseKind kind) {
  const AVMediaType type = kind == kMseVideo ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
  const int index = av_find_best_stream(file_.get(), type, -1, -1, nullptr, 0);
  if (index < 0) {
    return;
  }
  const AVCodecParameters& parameters = *file_->streams[index]->codecpar;
  const int codec = browserId(parameters.codec_id);
  if (codec == 0) {
    return;
  }
  streams_[kind] = {index,
                    codec,
                    parameters.width,
                    parameters.height,
                    parameters.sample_rate,
                    parameters.ch_layout.nb_channels};
}

// Units with start codes, and the parameter sets in front of key frames.
bool MseDemuxer::makeFilter() {
  if (streams_[kMseVideo].index < 0) {
    return true;
  }
  const AVStream& stream = *file_->streams[streams_[kMseVideo].index];
  const char* name = nullptr;
  if (stream.codecpar->codec_id == AV_CODEC_ID_H264) {
    name = "h264_mp4toannexb";
  }
  if (stream.codecpar->codec_id == AV_CODEC_ID_HEVC) {
    name = "hevc_mp4toannexb";
  }
  if (name == nullptr) {
    return true;
  }
  AVBSFContext* filter = nullptr;
  const bool made = av_bsf_alloc(av_bsf_get_by_name(name), &filter) >= 0;
  filter_.reset(filter);
  if (!made || avcodec_parameters_copy(filter->par_in, stream.codecpar) < 0) {
    return false;
  }
  filter->time_base_in = stream.time_base;
  return av_bsf_init(filter) >= 0;
}

double MseDemuxer::duration() const {
  if (file_ == nullptr || file_->duration == AV_NOPTS_VALUE) {
    return -1;
  }
  return static_cast<double>(file_->duration) / AV_TIME_BASE;
}

bool MseDemuxer::next(Frame* frame) {
  for (MseKind kind; receive(&kind);) {
    const bool filled = fill(kind, frame);
    av_packet_unref(packet_.get());
    if (filled) {
      return true;
    }
  }
  return false;
}

// The next packet of a stream that is fed, in `packet_`.
bool MseDemuxer::receive(MseKind* kind) {
  while (av_read_frame(file_.get(), packet_.get()) >= 0) {
    *kind = packet_->stream_index == streams_[kMseVideo].index ? kMseVideo : kMseAudio;
    if (packet_->stream_index == streams_[*kind].index) {
      // These filters make one packet of one, or refuse a broken one.
      if (*kind == kMseAudio || filter_ == nullptr) {
        return true;
      }
      if (av_bsf_send_packet(filter_.get(), packet_.get()) >= 0 &&
          av_bsf_receive_packet(filter_.get(), packet_.get()) >= 0) {
        return true;
      }
    }
    av_packet_unref(packet_.get());
  }
  return false;
}

// False for a packet that a browser would not push.
bool MseDemuxer::fill(MseKind kind, Frame* frame) const {
  const AVStream& stream = *file_->streams[packet_->stream_index];
  const int64_t time = packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts;
  if (packet_->size <= 0 || time == AV_NOPTS_VALUE) {
    return false;
  }
  const bool has_offset = file_->start_time != AV_NOPTS_VALUE && file_->start_time > 0;
  const int64_t milliseconds = av_rescale_q(time, stream.time_base, {1, 1000}) -
                               (has_offset ? file_->start_time / (AV_TIME_BASE / 1000) : 0);
  // Sound before the start only warms a decoder up.
  if (kind == kMseAudio && milliseconds < 0) {
    return false;
  }
  const auto size = static_cast<size_t>(packet_->size);
  frame->kind = kind;
  frame->milliseconds = static_cast<uint32_t>(
      std::clamp<int64_t>(milliseconds, 0, std::numeric_limits<uint32_t>::max()));
  frame->bytes.clear();
  const bool needs_header =
      stream.codecpar->codec_id == AV_CODEC_ID_AAC && !isAdts(packet_->data, size);
  if (needs_header && !appendAdtsHeader(*stream.codecpar, size, &frame->bytes)) {
    return false;
  }
  frame->bytes.insert(frame->bytes.end(), packet_->data, packet_->data + size);
  return true;
}

bool MseDemuxer::seek(double seconds) {
  const bool has_offset = file_->start_time != AV_NOPTS_VALUE && file_->start_time > 0;
  const int64_t offset = has_offset ? file_->start_time : 0;
  const int64_t target = std::llround(seconds * AV_TIME_BASE) + offset;
  if (filter_ != nullptr) {
    av_bsf_flush(filter_.get());
  }
  const int index =
      streams_[kMseVideo].index >= 0 ? streams_[kMseVideo].index : streams_[kMseAudio].index;
  const int64_t in_stream =
      av_rescale_q(target, {1, AV_TIME_BASE}, file_->streams[index]->time_base);
  return av_seek_frame(file_.get(), index, in_stream, AVSEEK_FLAG_BACKWARD) >= 0;
}

}  // namespace play
