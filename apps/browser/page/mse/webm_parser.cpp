#include "apps/browser/page/mse/webm_parser.h"

#include <algorithm>
#include <utility>

namespace browser::mse {
namespace {

// The id and the size of an element.
constexpr size_t kMaxHeader = 12;

constexpr uint8_t kKeyFlag = 0x80;
constexpr uint8_t kLacingFlags = 0x06;

// For a frame that is the only one of its track and doesn't say how long it lasts. Unit: seconds.
constexpr double kUsualVideoFrame = 1 / 30.0;
constexpr double kUsualAudioFrame = 0.02;

bool isOuter(WebmId id) {
  switch (id) {
    case WebmId::kHeader:
    case WebmId::kSegment:
    case WebmId::kInfo:
    case WebmId::kTracks:
    case WebmId::kCluster:
    case WebmId::kCues:
    case WebmId::kSeekHead:
    case WebmId::kTags:
    case WebmId::kChapters:
    case WebmId::kAttachments:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool WebmParser::parse(const uint8_t* data, size_t size, SegmentReceiver* receiver) {
  pending_.insert(pending_.end(), data, data + size);
  Step step = Step::kDone;
  while (step == Step::kDone) {
    step = takeNext(receiver);
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used_));
  used_ = 0;
  return step != Step::kBroken;
}

void WebmParser::reset(SegmentReceiver* receiver) {
  endCluster(receiver);
  pending_.clear();
  used_ = 0;
  position_ = skip_until_ = 0;
  info_.reset();
  headers_.reset();
}

void WebmParser::use(size_t size) {
  used_ += size;
  position_ += size;
}

WebmParser::Step WebmParser::takeNext(SegmentReceiver* receiver) {
  if (position_ < skip_until_) {
    use(static_cast<size_t>(std::min<uint64_t>(skip_until_ - position_, available())));
    return position_ < skip_until_ ? Step::kNeedsMore : Step::kDone;
  }
  if (in_cluster_ && position_ >= cluster_end_) {
    endCluster(receiver);
  }
  if (available() == 0) {
    return Step::kNeedsMore;
  }
  ByteReader reader(pending_.data() + used_, std::min(available(), kMaxHeader));
  const WebmHeader header = readElement(&reader);
  if (!reader.ok()) {
    return available() >= kMaxHeader || pending_[used_] < 0x10 ? Step::kBroken : Step::kNeedsMore;
  }
  const size_t header_size = std::min(available(), kMaxHeader) - reader.left();
  if (isOuter(header.id)) {
    return takeOuter(header, header_size, receiver);
  }
  const bool is_filler = header.id == WebmId::kVoid || header.id == WebmId::kChecksum;
  if (!in_cluster_ && !is_filler) {
    return Step::kBroken;
  }
  return takeWhole(header, header_size, receiver);
}

WebmParser::Step WebmParser::takeOuter(const WebmHeader& header, size_t header_size,
                                       SegmentReceiver* receiver) {
  if (in_cluster_) {
    if (cluster_end_ != kUnknownSize) {
      return Step::kBroken;  // inside a cluster that has not ended
    }
    endCluster(receiver);
  }
  if (header.id == WebmId::kSegment) {
    info_.reset();
    headers_.reset();
    use(header_size);
    return Step::kDone;
  }
  if (header.id == WebmId::kCluster) {
    if (scale_ == 0) {
      return Step::kBroken;
    }
    use(header_size);
    if (header.size != kUnknownSize && header.size > UINT64_MAX - position_ - 1) {
      return Step::kBroken;
    }
    in_cluster_ = true;
    cluster_end_ = header.size == kUnknownSize ? kUnknownSize : position_ + header.size;
    cluster_time_ = 0;
    return Step::kDone;
  }
  return takeWhole(header, header_size, receiver);
}

// Waits for elements that are read, and passes over the others.
WebmParser::Step WebmParser::takeWhole(const WebmHeader& header, size_t header_size,
                                       SegmentReceiver* receiver) {
  if (header.size == kUnknownSize ||
      (in_cluster_ && header_size + header.size > cluster_end_ - position_)) {
    return Step::kBroken;
  }
  const bool is_read = header.id == WebmId::kInfo || header.id == WebmId::kTracks ||
                       header.id == WebmId::kTimecode || header.id == WebmId::kSimpleBlock ||
                       header.id == WebmId::kBlockGroup;
  if (!is_read) {
    use(header_size);
    skip_until_ = position_ + header.size;
    return Step::kDone;
  }
  if (header.size > kMaxPiece) {
    return Step::kBroken;
  }
  const auto size = static_cast<size_t>(header.size);
  if (available() < header_size + size) {
    return Step::kNeedsMore;
  }
  const Step step =
      readWhole(header.id, ByteReader(pending_.data() + used_ + header_size, size), receiver);
  use(header_size + size);
  return step;
}

WebmParser::Step WebmParser::readWhole(WebmId id, ByteReader body, SegmentReceiver* receiver) {
  switch (id) {
    case WebmId::kInfo:
      info_.emplace();
      return parseInfo(body, &*info_) ? announce(receiver) : Step::kBroken;
    case WebmId::kTracks:
      headers_.emplace();
      return parseTracks(body, &*headers_) ? announce(receiver) : Step::kBroken;
    case WebmId::kTimecode:
      cluster_time_ = unsignedValue(body);
      return Step::kDone;
    case WebmId::kSimpleBlock:
      return takeBlock({body}, receiver) ? Step::kDone : Step::kBroken;
    default:
      return takeGroup(body, receiver) ? Step::kDone : Step::kBroken;
  }
}

// The initialization segment is complete with both of its parts, in whichever order they come.
WebmParser::Step WebmParser::announce(SegmentReceiver* receiver) {
  if (!info_ || !headers_) {
    return Step::kDone;
  }
  InitSegment segment;
  segment.duration = info_->duration;
  scale_ = info_->scale;
  tracks_.clear();
  for (WebmTrack& track : *headers_) {
    segment.tracks.push_back(track.info);
    tracks_.emplace_back();
    tracks_.back().description = std::move(track);
  }
  info_.reset();
  headers_.reset();
  return receiver->onInitSegment(segment) ? Step::kDone : Step::kBroken;
}

bool WebmParser::takeGroup(ByteReader body, SegmentReceiver* receiver) {
  Block block;
  block.is_grouped = true;
  block.is_key = true;
  bool has_block = false;
  for (WebmElement element; nextElement(&body, &element);) {
    if (element.id == WebmId::kBlock) {
      block.body = element.body;
      has_block = true;
    }
    if (element.id == WebmId::kBlockDuration) {
      block.duration = static_cast<double>(unsignedValue(element.body)) * scale_;
    }
    if (element.id == WebmId::kReferenceBlock) {
      block.is_key = false;
    }
  }
  return body.ok() && (!has_block || takeBlock(block, receiver));
}

bool WebmParser::takeBlock(Block block, SegmentReceiver* receiver) {
  const uint64_t number = readVariable(&block.body);
  const auto ticks = static_cast<int16_t>(block.body.u16());
  const uint8_t flags = block.body.u8();
  if (!block.body.ok() || (flags & kLacingFlags) != 0) {
    return false;
  }
  const auto track = std::find_if(tracks_.begin(), tracks_.end(), [number](const Track& each) {
    return each.description.number == number;
  });
  if (track == tracks_.end() || block.body.left() == 0) {
    return true;  // of a stream that is neither video nor audio
  }
  const DescriptionPtr& description = track->description.info.description;
  CodedFrame frame;
  frame.presentation_time = (static_cast<double>(cluster_time_) + ticks) * scale_;
  frame.decode_time = frame.presentation_time;
  frame.duration = block.duration;
  frame.is_key = description->kind == StreamKind::kAudio ||
                 (block.is_grouped ? block.is_key : (flags & kKeyFlag) != 0);
  frame.bytes.assign(block.body.data(), block.body.data() + block.body.left());
  frame.description = description;
  if (track->held) {
    report(&*track, frame.presentation_time - track->held->presentation_time, receiver);
  }
  track->held = std::move(frame);
  return true;
}

void WebmParser::report(Track* track, double measured_duration, SegmentReceiver* receiver) {
  CodedFrame frame = std::move(*track->held);
  track->held.reset();
  if (frame.duration <= 0) {
    const bool is_audio = frame.description->kind == StreamKind::kAudio;
    const double usual = is_audio ? kUsualAudioFrame : kUsualVideoFrame;
    frame.duration = measured_duration > 0                     ? measured_duration
                     : track->description.default_duration > 0 ? track->description.default_duration
                     : track->last_duration > 0                ? track->last_duration
                                                               : usual;
  }
  track->last_duration = frame.duration;
  receiver->onFrame(static_cast<size_t>(track - tracks_.data()), std::move(frame));
}

void WebmParser::endCluster(SegmentReceiver* receiver) {
  in_cluster_ = false;
  for (Track& track : tracks_) {
    if (track.held) {
      report(&track, 0, receiver);
    }
  }
}

}  // namespace browser::mse
