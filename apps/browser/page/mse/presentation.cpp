#include "apps/browser/page/mse/presentation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace browser::mse {
namespace {

constexpr unsigned kFlagAudio = 0x00000001;
constexpr unsigned kFlagEnd = 0x80000000;
unsigned flagOf(StreamKind kind) { return kind == StreamKind::kAudio ? kFlagAudio : 0; }

// How far ahead of playback frames are pushed: what lies in the player can't be replaced any more.
// The player calls two seconds enough. Unit: seconds.
constexpr double kAhead = 4;

// How far one stream may be ahead of another that still gets frames. The player plays on alone with
// a stream that has two seconds more. Unit: seconds.
constexpr double kApart = 1.5;

// Media may begin a little after 0. Unit: seconds.
constexpr double kLateStart = 1;

// After replaced frames, playback of what was pushed may go over to the next key frame when it
// comes this soon; else everything is pushed again. Unit: seconds.
constexpr double kSoon = 0.5;

// In one round: keys and events of the page wait for it.
constexpr int kMaxFrames = 300;

constexpr double kRounding = 1e-6;
constexpr double kForever = std::numeric_limits<double>::infinity();

bool isEqual(const StreamDescription& a, const StreamDescription& b) {
  return a.codec == b.codec && a.width == b.width && a.height == b.height && a.rate == b.rate &&
         a.channels == b.channels;
}

// How far before the first frame playback may begin.
double toleranceAt(double time) { return time < kLateStart ? kLateStart : kGapTolerance; }

}  // namespace

Presentation::Presentation(vexa::IMediaPlayer* player)
    : player_(player), sink_(player->attachMSEDataSink()) {
  sink_->open();
}

void Presentation::add(const SourceBuffer* buffer) { buffers_.push_back(buffer); }

void Presentation::drop(const SourceBuffer* buffer) {
  buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), buffer), buffers_.end());
  for (Feeder& each : feeders_) {
    if (each.buffer == buffer) {
      each.buffer = nullptr;
      each.track = nullptr;
      each.group_id = 0;
    }
  }
}

// A kind of stream comes from the first buffer that has one.
void Presentation::chooseTracks() {
  for (const StreamKind kind : kStreamKinds) {
    Feeder& to = feeder(kind);
    to.track = nullptr;
    for (const SourceBuffer* const buffer : buffers_) {
      for (const SourceBuffer::Track& track : buffer->tracks()) {
        if (to.track == nullptr && track.info.description->kind == kind) {
          to.track = &track;
          to.group_id = to.buffer == buffer ? to.group_id : 0;
          to.buffer = buffer;
        }
      }
    }
  }
}

int Presentation::seek(double time) {
  shownFrames();
  due_.clear();
  constexpr double kMaxTime = 4e6;  // what timestamps in milliseconds hold, 46 days
  const double target = std::clamp(std::isfinite(time) ? time : 0.0, 0.0, kMaxTime);
  const auto milliseconds = static_cast<uint64_t>(std::llround(target * 1000));
  const uint64_t seconds = (milliseconds + 999) / 1000;
  lead_ = static_cast<unsigned>(seconds * 1000 - milliseconds);
  start_ = target;
  is_end_marked_ = false;
  needs_resync_ = false;
  for (Feeder& each : feeders_) {
    each.group_id = 0;
    each.is_begun = false;
    each.pushed_end = target;
  }
  return player_->seek(static_cast<double>(seconds));
}

void Presentation::setPlaying(bool is_playing) { player_->setPlayRate(is_playing ? 1000 : 0); }

void Presentation::setEnded(bool has_ended) {
  has_ended_ = has_ended;
  is_end_marked_ = false;
}

double Presentation::position() {
  double seconds = 0;
  if (player_->getCurrentPosition(&seconds) != 0) {
    return start_;
  }
  const double position = seconds - lead_ / 1000.0;
  return position < start_ + 0.001 ? start_ : position;
}

const CodedFrame* Presentation::enterGroup(Feeder* feeder,
                                           TrackBuffer::Groups::const_iterator group) {
  feeder->group_key = group->first;
  feeder->group_id = group->second.id;
  feeder->next_in_group = 0;
  return group->second.frames.front().get();
}

// The key frame before the place where feeding is, or the first after it when it is near.
const CodedFrame* Presentation::findStart(Feeder* feeder) {
  const TrackBuffer::Groups& groups = feeder->track->buffer.groups();
  const double time = feeder->pushed_end;
  auto group = groups.upper_bound(time + kRounding);
  // Frames that were pushed are not pushed again from an earlier key frame.
  if (!feeder->is_begun && group != groups.begin()) {
    const auto before = std::prev(group);
    if (before->second.end > time) {
      return enterGroup(feeder, before);
    }
  }
  if (feeder->is_begun) {
    group = groups.lower_bound(time - kGapTolerance);
  }
  const double tolerance = feeder->is_begun ? kSoon : toleranceAt(time);
  if (group == groups.end() || group->second.start > time + tolerance) {
    // Frames follow without a key frame: they were replaced in the middle of a group.
    needs_resync_ = needs_resync_ || (feeder->is_begun && group != groups.begin() &&
                                      std::prev(group)->second.end > time + kGapTolerance);
    return nullptr;
  }
  return enterGroup(feeder, group);
}

// Null when there is none yet, or only after a gap.
const CodedFrame* Presentation::nextFrame(Feeder* feeder) {
  if (feeder->track == nullptr) {
    return nullptr;
  }
  const TrackBuffer::Groups& groups = feeder->track->buffer.groups();
  const auto group = feeder->group_id == 0 ? groups.end() : groups.find(feeder->group_key);
  if (group == groups.end() || group->second.id != feeder->group_id ||
      group->second.frames.size() < feeder->next_in_group) {
    return findStart(feeder);
  }
  if (feeder->next_in_group < group->second.frames.size()) {
    return group->second.frames[feeder->next_in_group].get();
  }
  const auto next = std::next(group);
  if (next == groups.end() || next->second.start > feeder->pushed_end + kGapTolerance) {
    return nullptr;
  }
  // A key frame before the end of what was pushed has replaced some of it.
  return next->second.start < feeder->pushed_end - kGapTolerance ? findStart(feeder)
                                                                 : enterGroup(feeder, next);
}

double Presentation::limitFor(StreamKind kind, double position) const {
  double limit = position + kAhead;
  for (const StreamKind other : kStreamKinds) {
    const Feeder& feeder = feeders_[indexOf(other)];
    if (other != kind && feeder.track != nullptr && !has_ended_) {
      limit = std::min(limit, feeder.pushed_end + kApart);
    }
  }
  return limit;
}

bool Presentation::describe(Feeder* feeder, const DescriptionPtr& description) {
  if (feeder->description == description) {
    return true;
  }
  if (feeder->description == nullptr || !isEqual(*feeder->description, *description)) {
    const StreamDescription& is = *description;
    const int result = is.kind == StreamKind::kVideo
                           ? sink_->setVideoParam(is.codec, is.width, is.height)
                           : sink_->setAudioParam(is.codec, is.rate, is.channels);
    has_failed_ = has_failed_ || result != 0;
  }
  feeder->description = description;
  return !has_failed_;
}

bool Presentation::push(StreamKind kind, const CodedFrame& frame) {
  Feeder& to = feeder(kind);
  if (!describe(&to, frame.description)) {
    return false;
  }
  const double milliseconds = std::round(frame.presentation_time * 1000) + lead_;
  const auto timestamp = static_cast<unsigned>(
      std::clamp(milliseconds, 0.0, double{std::numeric_limits<unsigned>::max()}));
  to.was_fed = true;  // the library counts a refused frame as well
  if (sink_->appendFrame(frame.bytes.data(), static_cast<unsigned>(frame.bytes.size()), timestamp,
                         flagOf(kind), nullptr) != 0) {
    to.is_refused = true;
    ++statistics_.refusals;
    return false;
  }
  ++statistics_.frames;
  if (kind == StreamKind::kVideo) {
    due_.push_back(frame.presentation_time);
  }
  ++to.next_in_group;
  to.is_begun = true;
  to.pushed_end = std::max(to.pushed_end, frame.presentation_time + frame.duration);
  is_end_marked_ = false;
  return true;
}

// Frames that were taken away are not played although the player has them.
void Presentation::noteRemovals() {
  unsigned removals = 0;
  for (const SourceBuffer* const buffer : buffers_) {
    removals += buffer->removals();
  }
  if (removals == removals_) {
    return;
  }
  removals_ = removals;
  const double now = position();
  for (const Feeder& each : feeders_) {
    if (each.is_begun && each.track != nullptr && each.pushed_end > now) {
      const TimeRanges left = intersection({{now, each.pushed_end}}, each.track->buffer.ranges());
      needs_resync_ =
          needs_resync_ || left.empty() || left.front().end < each.pushed_end - kRounding;
    }
  }
}

void Presentation::feed() {
  chooseTracks();
  for (Feeder& each : feeders_) {
    each.is_refused = false;
    // Both streams are announced before the first frame of either, so that the player waits for
    // both.
    if (each.track != nullptr && each.description == nullptr) {
      describe(&each, each.track->info.description);
    }
  }
  noteRemovals();
  if (!needs_resync_) {
    pushFrames();
  }
  if (needs_resync_) {
    // The player goes to where it is, and gets what there is now.
    ++statistics_.resyncs;
    seek(position());
    pushFrames();
  }
}

void Presentation::pushFrames() {
  const double now = position();
  for (int i = 0; i < kMaxFrames && !has_failed_; ++i) {
    const CodedFrame* next = nullptr;
    StreamKind kind = StreamKind::kVideo;
    for (const StreamKind each : kStreamKinds) {
      const CodedFrame* const frame = feeder(each).is_refused ? nullptr : nextFrame(&feeder(each));
      if (frame != nullptr && frame->presentation_time <= limitFor(each, now) &&
          (next == nullptr || frame->decode_time < next->decode_time)) {
        next = frame;
        kind = each;
      }
    }
    if (next == nullptr) {
      markEnds();
      return;
    }
    push(kind, *next);
  }
}

// A mark for a kind that was never fed would keep the player from ever ending.
void Presentation::markEnds() {
  if (!has_ended_ || is_end_marked_) {
    return;
  }
  for (Feeder& each : feeders_) {
    if (nextFrame(&each) != nullptr ||
        (each.track != nullptr &&
         each.track->buffer.highestEnd() > each.pushed_end + kGapTolerance)) {
      return;
    }
  }
  is_end_marked_ = true;
  for (const StreamKind kind : kStreamKinds) {
    if (feeder(kind).was_fed) {
      sink_->appendFrame(nullptr, 0, 0, kFlagEnd | flagOf(kind), nullptr);
    }
  }
}

DescriptionPtr Presentation::videoAt(double time) {
  chooseTracks();
  const SourceBuffer::Track* const track = feeder(StreamKind::kVideo).track;
  if (track == nullptr || track->buffer.groups().empty()) {
    return nullptr;
  }
  const TrackBuffer::Groups& groups = track->buffer.groups();
  const auto after = groups.upper_bound(time + kRounding);
  const auto group = after == groups.begin() ? after : std::prev(after);
  return group->second.frames.front()->description;
}

int Presentation::shownFrames() {
  const double now = position();
  const auto rest =
      std::partition(due_.begin(), due_.end(), [now](double time) { return time > now; });
  shown_frames_ += static_cast<int>(due_.end() - rest);
  due_.erase(rest, due_.end());
  return shown_frames_;
}

double Presentation::playableEnd(double time) const {
  TimeRanges common = {{-kForever, kForever}};
  bool is_any = false;
  double end = 0;
  for (const SourceBuffer* const buffer : buffers_) {
    end = std::max(end, buffer->highestEnd());
  }
  for (const SourceBuffer* const buffer : buffers_) {
    TimeRanges ranges = buffer->buffered(has_ended_);
    if (has_ended_ && !ranges.empty()) {
      ranges.back().end = end;
    }
    common = intersection(common, ranges);
    is_any = true;
  }
  if (!is_any) {
    return -1;
  }
  for (const TimeRange& range : common) {
    if (range.start <= time + toleranceAt(time) && range.end > time) {
      return range.end;
    }
  }
  return -1;
}

}  // namespace browser::mse
