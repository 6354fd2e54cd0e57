#include "apps/browser/page/mse/isobmff_parser.h"

#include <algorithm>
#include <utility>

namespace browser::mse {
namespace {

constexpr size_t kSmallHeader = 8;
constexpr size_t kLargeHeader = 16;

// What may stand between segments; anything else is not of this container.
constexpr uint32_t kPassedOver[] = {
    boxType("ftyp"), boxType("styp"), boxType("sidx"), boxType("ssix"), boxType("free"),
    boxType("skip"), boxType("emsg"), boxType("prft"), boxType("mfra"), boxType("uuid"),
    boxType("pdin"), boxType("meta"), boxType("udta"), boxType("wide"), boxType("pssh"),
};

struct Header {
  uint32_t type = 0;
  uint64_t size = 0;  // of the whole box; 0: it has no end
  size_t length = 0;  // of the header; 0: not all of it is there
};

Header readHeader(const uint8_t* data, size_t size) {
  ByteReader reader(data, size);
  Header header;
  header.size = reader.u32();
  header.type = reader.u32();
  header.length = kSmallHeader;
  if (header.size == 1) {
    header.size = reader.u64();
    header.length = kLargeHeader;
  }
  if (!reader.ok()) {
    header.length = 0;
  }
  return header;
}

}  // namespace

bool IsoBmffParser::parse(const uint8_t* data, size_t size, SegmentReceiver* receiver) {
  pending_.insert(pending_.end(), data, data + size);
  Step step = Step::kDone;
  while (step == Step::kDone) {
    step = takeNext(receiver);
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used_));
  used_ = 0;
  return step != Step::kBroken;
}

void IsoBmffParser::reset(SegmentReceiver* /*receiver*/) {
  pending_.clear();
  used_ = 0;
  position_ = skip_until_ = 0;
  data_end_.reset();
  has_segment_begun_ = false;
  samples_.clear();
  next_sample_ = 0;
}

bool IsoBmffParser::isInMediaSegment() const {
  return has_segment_begun_ || data_end_ || next_sample_ < samples_.size();
}

void IsoBmffParser::use(size_t size) {
  used_ += size;
  position_ += size;
}

IsoBmffParser::Step IsoBmffParser::takeNext(SegmentReceiver* receiver) {
  if (position_ < skip_until_) {
    use(static_cast<size_t>(std::min<uint64_t>(skip_until_ - position_, available())));
    return position_ < skip_until_ ? Step::kNeedsMore : Step::kDone;
  }
  return data_end_ ? takeSample(receiver) : takeBox(receiver);
}

IsoBmffParser::Step IsoBmffParser::takeBox(SegmentReceiver* receiver) {
  const uint8_t* const data = pending_.data() + used_;
  const Header header = readHeader(data, available());
  // The type shows garbage before the size of what it claims to be has come.
  const bool is_passed_over = std::find(std::begin(kPassedOver), std::end(kPassedOver),
                                        header.type) != std::end(kPassedOver);
  const bool is_read = header.type == boxType("moov") || header.type == boxType("moof");
  const bool is_data = header.type == boxType("mdat");
  if (available() >= kSmallHeader && !is_passed_over && !is_read && !is_data) {
    return Step::kBroken;
  }
  if (header.length == 0) {
    return Step::kNeedsMore;
  }
  if (header.size < header.length || header.size > UINT64_MAX - position_) {
    return Step::kBroken;
  }
  if (is_passed_over) {
    has_segment_begun_ = has_segment_begun_ || header.type == boxType("styp");
    skip_until_ = position_ + header.size;
    return Step::kDone;
  }
  if (is_data) {
    if (!movie_) {
      return Step::kBroken;
    }
    data_end_ = position_ + header.size;
    use(header.length);
    return Step::kDone;
  }
  if (header.size > kMaxPiece) {
    return Step::kBroken;
  }
  if (header.size > available()) {
    has_segment_begun_ = has_segment_begun_ || header.type == boxType("moof");
    return Step::kNeedsMore;
  }
  const auto size = static_cast<size_t>(header.size);
  const ByteReader body(data + header.length, size - header.length);
  const Step step = header.type == boxType("moov") ? takeMovie(body, receiver) : takeFragment(body);
  use(size);
  return step;
}

IsoBmffParser::Step IsoBmffParser::takeMovie(ByteReader body, SegmentReceiver* receiver) {
  Movie movie;
  if (next_sample_ < samples_.size() || !parseMovie(body, &movie)) {
    return Step::kBroken;
  }
  InitSegment segment;
  segment.duration = movie.duration;
  for (const MovieTrack& track : movie.tracks) {
    segment.tracks.push_back({track.id, track.language, track.entries.front().description});
  }
  decode_ends_.assign(movie.tracks.size(), 0);
  movie_ = std::move(movie);
  has_segment_begun_ = false;
  return receiver->onInitSegment(segment) ? Step::kDone : Step::kBroken;
}

// The samples of the fragment before must all have come.
IsoBmffParser::Step IsoBmffParser::takeFragment(ByteReader body) {
  if (!movie_ || next_sample_ < samples_.size()) {
    return Step::kBroken;
  }
  samples_.clear();
  next_sample_ = 0;
  has_segment_begun_ = false;
  return parseFragment(body, position_, *movie_, &decode_ends_, &samples_) ? Step::kDone
                                                                           : Step::kBroken;
}

// Goes through an `mdat`: passes over what is no sample, and over the rest of the box.
IsoBmffParser::Step IsoBmffParser::takeSample(SegmentReceiver* receiver) {
  if (next_sample_ == samples_.size() || samples_[next_sample_].offset >= *data_end_) {
    skip_until_ = *data_end_;
    data_end_.reset();
    return Step::kDone;
  }
  const Sample& sample = samples_[next_sample_];
  if (sample.offset < position_ || sample.size > *data_end_ - sample.offset) {
    return Step::kBroken;
  }
  if (sample.offset > position_) {
    skip_until_ = sample.offset;
    return Step::kDone;
  }
  if (sample.size > available()) {
    return Step::kNeedsMore;
  }
  const bool is_whole = sample.size == 0 || emit(sample, receiver);
  use(sample.size);
  ++next_sample_;
  return is_whole ? Step::kDone : Step::kBroken;
}

bool IsoBmffParser::emit(const Sample& sample, SegmentReceiver* receiver) const {
  const SampleEntry& entry = movie_->tracks[sample.track].entries[sample.entry];
  CodedFrame frame;
  frame.presentation_time = sample.presentation_time;
  frame.decode_time = sample.decode_time;
  frame.duration = sample.duration;
  frame.is_key = sample.is_key;
  frame.description = entry.description;
  if (!entry.converter.convert(pending_.data() + used_, sample.size, sample.is_key, &frame.bytes)) {
    return false;
  }
  receiver->onFrame(sample.track, std::move(frame));
  return true;
}

}  // namespace browser::mse
