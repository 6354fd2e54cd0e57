#include "apps/browser/page/mse/source_buffer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "apps/browser/page/mse/audio_parser.h"
#include "apps/browser/page/mse/isobmff_parser.h"
#include "apps/browser/page/mse/webm_parser.h"

namespace browser::mse {
namespace {

// What one SourceBuffer may keep. Unit: bytes.
constexpr size_t kMaxVideoBytes = size_t{64} << 20;
constexpr size_t kMaxAudioBytes = size_t{12} << 20;

// Played media that is not given up: a page may go back a little. Unit: seconds.
constexpr double kKeptBack = 5;

// Times that went through different calculations. Unit: seconds.
constexpr double kRounding = 1e-6;

// A step between frames that is no longer than this is never a discontinuity, whatever the frame
// before claims to last. Unit: seconds.
constexpr double kShortStep = 0.05;

constexpr double kForever = std::numeric_limits<double>::infinity();

}  // namespace

std::unique_ptr<SegmentParser> makeSegmentParser(Container container) {
  switch (container) {
    case Container::kWebm:
      return std::make_unique<WebmParser>();
    case Container::kMpegAudio:
    case Container::kAdts:
      return std::make_unique<AudioParser>(container == Container::kAdts);
    default:
      return std::make_unique<IsoBmffParser>();
  }
}

void SourceBuffer::changeType(const SegmentType& type) {
  if (parser_ != nullptr) {
    resetParser();
  }
  type_ = type;
  parser_ = makeSegmentParser(type.container);
  has_init_ = false;
}

SourceBuffer::Outcome SourceBuffer::append(const uint8_t* data, size_t size) {
  outcome_ = {};
  arrived_bytes_ = 0;
  const bool is_whole = parser_->parse(data, size, this);
  // Little input can become much: small frames with large parameter sets.
  outcome_.is_broken = !is_whole || arrived_bytes_ > kMaxVideoBytes;
  processArrived();
  return outcome_;
}

void SourceBuffer::resetParser() {
  parser_->reset(this);
  processArrived();
  if (is_sequence_) {
    group_start_ = group_end_;
  }
  breakTimeline();
}

void SourceBuffer::breakTimeline() {
  for (Track& track : tracks_) {
    track.last_decode_time.reset();
    track.highest_end.reset();
    track.last_duration = 0;
    track.needs_key = true;
  }
}

void SourceBuffer::setMode(bool is_sequence) {
  is_sequence_ = is_sequence;
  if (is_sequence) {
    group_start_ = group_end_;
  }
}

void SourceBuffer::setTimestampOffset(double offset) {
  timestamp_offset_ = offset;
  if (is_sequence_) {
    group_start_ = offset;
  }
}

void SourceBuffer::setAppendWindow(double start, double end) {
  window_start_ = start;
  window_end_ = end;
}

// Later initialization segments must describe the same streams as the first, though their codecs
// may differ after a change of type.
bool SourceBuffer::isExpected(const InitSegment& segment) const {
  size_t counts[2] = {};
  for (const TrackInfo& track : segment.tracks) {
    if (track.description->codec == 0) {
      return false;
    }
    ++counts[indexOf(track.description->kind)];
  }
  if ((counts[indexOf(StreamKind::kVideo)] > 0 && !type_.allows_video) ||
      (counts[indexOf(StreamKind::kAudio)] > 0 && !type_.allows_audio) || segment.tracks.empty()) {
    return false;
  }
  if (tracks_.empty()) {
    return true;
  }
  size_t kept[2] = {};
  for (const Track& track : tracks_) {
    ++kept[indexOf(track.info.description->kind)];
    const bool is_same_codec =
        !has_init_ ||
        std::any_of(segment.tracks.begin(), segment.tracks.end(), [&](const TrackInfo& other) {
          return other.description->kind == track.info.description->kind &&
                 other.description->codec == track.info.description->codec;
        });
    if (!is_same_codec) {
      return false;
    }
  }
  return kept[0] == counts[0] && kept[1] == counts[1];
}

// With several tracks of a kind the ids say which is which; a single one may have another id.
bool SourceBuffer::onInitSegment(const InitSegment& segment) {
  processArrived();
  if (!isExpected(segment)) {
    return false;
  }
  const bool has_tracks = !tracks_.empty();
  std::vector<Track> next(segment.tracks.size());
  for (size_t i = 0; i < next.size(); ++i) {
    const TrackInfo& info = segment.tracks[i];
    const auto is_kind = [&](const TrackInfo& other) {
      return other.description->kind == info.description->kind;
    };
    const bool is_single =
        std::count_if(segment.tracks.begin(), segment.tracks.end(), is_kind) == 1;
    const auto old = std::find_if(tracks_.begin(), tracks_.end(), [&](const Track& each) {
      return is_kind(each.info) && (is_single || each.info.id == info.id);
    });
    if (old != tracks_.end()) {
      next[i] = std::move(*old);
      tracks_.erase(old);
    } else if (has_tracks) {
      return false;
    }
    next[i].info = info;
    next[i].needs_key = true;
  }
  tracks_ = std::move(next);
  duration_ = segment.duration;
  has_init_ = outcome_.has_init = true;
  return true;
}

void SourceBuffer::onFrame(size_t track, CodedFrame frame) {
  arrived_bytes_ += costOf(frame);
  if (track < tracks_.size() && arrived_bytes_ <= kMaxVideoBytes) {
    tracks_[track].arrived.push_back(std::move(frame));
  }
}

// By time over all tracks, not in the order of their bytes: in sequence mode the first frame
// decides for all.
void SourceBuffer::processArrived() {
  for (;;) {
    Track* first = nullptr;
    for (Track& track : tracks_) {
      if (!track.arrived.empty() &&
          (first == nullptr ||
           track.arrived.front().presentation_time < first->arrived.front().presentation_time)) {
        first = &track;
      }
    }
    if (first == nullptr) {
      return;
    }
    CodedFrame frame = std::move(first->arrived.front());
    first->arrived.pop_front();
    processFrame(first, std::move(frame));
  }
}

// The first frame of a group comes to stand at the group's start.
void SourceBuffer::startGroup(double presentation_time) {
  timestamp_offset_ = *group_start_ - presentation_time;
  group_end_ = *group_start_;
  group_start_.reset();
  for (Track& each : tracks_) {
    each.needs_key = true;
  }
}

// The steps of coded frame processing, in their order.
void SourceBuffer::processFrame(Track* track, CodedFrame frame) {
  const double presentation_time = frame.presentation_time;
  const double decode_time = frame.decode_time;
  for (;;) {
    if (is_sequence_ && group_start_) {
      startGroup(presentation_time);
    }
    frame.presentation_time = presentation_time + timestamp_offset_;
    frame.decode_time = decode_time + timestamp_offset_;
    const double step = track->last_decode_time ? frame.decode_time - *track->last_decode_time : 0;
    if (step >= -kRounding && step <= std::max(2 * track->last_duration, kShortStep) + kRounding) {
      break;
    }
    if (is_sequence_) {
      group_start_ = group_end_;
    } else {
      group_end_ = frame.presentation_time;
    }
    breakTimeline();
  }
  const double start = frame.presentation_time;
  const double end = start + frame.duration;
  if (start < window_start_ - kRounding || end > window_end_ + kRounding) {
    track->needs_key = true;
    return;
  }
  if (track->needs_key && !frame.is_key) {
    return;
  }
  track->needs_key = false;
  if (!track->highest_end || *track->highest_end <= start + kRounding) {
    const double from = track->highest_end ? std::min(*track->highest_end, start) : start;
    frame.is_key ? track->buffer.remove(from, end) : track->buffer.removeOthers(from, end);
  }
  track->last_decode_time = frame.decode_time;
  track->last_duration = frame.duration;
  track->highest_end = std::max(track->highest_end.value_or(end), end);
  group_end_ = std::max(group_end_, end);
  if (!track->buffer.add(std::move(frame))) {
    track->needs_key = true;
  }
}

void SourceBuffer::remove(double start, double end) {
  for (Track& track : tracks_) {
    track.buffer.remove(start, end);
  }
  ++removals_;
}

size_t SourceBuffer::bytes() const {
  size_t sum = 0;
  for (const Track& track : tracks_) {
    sum += track.buffer.bytes();
  }
  return sum;
}

bool SourceBuffer::fits(size_t size) const {
  const bool has_video = std::any_of(tracks_.begin(), tracks_.end(), [](const Track& track) {
    return track.info.description->kind == StreamKind::kVideo;
  });
  const size_t most =
      has_video || (tracks_.empty() && type_.allows_video) ? kMaxVideoBytes : kMaxAudioBytes;
  return size <= most && bytes() <= most - size;
}

// First what was played, then the farthest of what playback does not reach without a gap.
bool SourceBuffer::makeRoom(size_t size, double now) {
  if (!fits(size) && now > kKeptBack) {
    remove(0, now - kKeptBack);
  }
  while (!fits(size)) {
    const TimeRanges ranges = buffered(false);
    if (ranges.empty() || ranges.back().start <= now + kKeptBack) {
      break;
    }
    remove(ranges.back().start, kForever);
  }
  return fits(size);
}

TimeRanges SourceBuffer::buffered(bool has_ended) const {
  if (tracks_.empty()) {
    return {};
  }
  const double end = highestEnd();
  TimeRanges common = {{-kForever, kForever}};
  for (const Track& track : tracks_) {
    TimeRanges ranges = track.buffer.ranges();
    if (has_ended && !ranges.empty()) {
      ranges.back().end = end;
    }
    common = intersection(common, ranges);
  }
  return common;
}

double SourceBuffer::highestEnd() const {
  double end = 0;
  for (const Track& track : tracks_) {
    end = std::max(end, track.buffer.highestEnd());
  }
  return end;
}

double SourceBuffer::highestStart() const {
  double start = 0;
  for (const Track& track : tracks_) {
    const TrackBuffer::Groups& groups = track.buffer.groups();
    if (groups.empty()) {
      continue;
    }
    for (const FramePtr& frame : groups.rbegin()->second.frames) {
      start = std::max(start, frame->presentation_time);
    }
  }
  return start;
}

}  // namespace browser::mse
