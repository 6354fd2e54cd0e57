#include "apps/browser/page/mse/track_buffer.h"

#include <algorithm>

namespace browser::mse {
namespace {

// Times that went through different calculations. Unit: seconds.
constexpr double kRounding = 1e-6;

double endOf(const CodedFrame& frame) { return frame.presentation_time + frame.duration; }

// Frames leave a group at its end, so that B frames may leave holes.
void addRanges(const TrackBuffer::Group& group, TimeRanges* ranges) {
  for (const FramePtr& frame : group.frames) {
    ranges->push_back({frame->presentation_time, endOf(*frame)});
  }
}

}  // namespace

const TimeRanges& TrackBuffer::ranges() const {
  if (!are_ranges_known_) {
    TimeRanges all;
    for (const auto& [key, group] : groups_) {
      addRanges(group, &all);
    }
    ranges_ = merged(std::move(all));
    are_ranges_known_ = true;
  }
  return ranges_;
}

double TrackBuffer::highestEnd() const {
  const TimeRanges& all = ranges();
  return all.empty() ? 0 : all.back().end;
}

bool TrackBuffer::add(CodedFrame frame) {
  const double time = frame.presentation_time;
  if (frame.is_key) {
    const auto old = groups_.find(time);
    if (old != groups_.end()) {
      cut(old, 0);
    }
    Group& group = groups_[time];
    group.id = appending_ = ++last_id_;
    appending_key_ = time;
    group.start = group.end = time;
  } else if (appending_ == 0) {
    return false;
  }
  Group& group = groups_[appending_key_];
  bytes_ += costOf(frame);
  group.start = std::min(group.start, time);
  group.end = std::max(group.end, endOf(frame));
  longest_group_ =
      std::max({longest_group_, appending_key_ - group.start, group.end - appending_key_});
  group.frames.push_back(std::make_shared<const CodedFrame>(std::move(frame)));
  are_ranges_known_ = false;
  return true;
}

void TrackBuffer::removeFrames(double start, double end, uint64_t spared_group) {
  auto group = groups_.lower_bound(start - longest_group_ - kRounding);
  while (group != groups_.end() && group->first < end + longest_group_) {
    const auto& frames = group->second.frames;
    const auto first = std::find_if(frames.begin(), frames.end(), [=](const FramePtr& frame) {
      return frame->presentation_time >= start - kRounding &&
             frame->presentation_time < end - kRounding;
    });
    if (first == frames.end() || group->second.id == spared_group) {
      ++group;
    } else {
      group = cut(group, static_cast<size_t>(first - frames.begin()));
    }
  }
}

// Leaves the first frames of a group. The group after it.
TrackBuffer::Groups::iterator TrackBuffer::cut(Groups::iterator group, size_t size) {
  Group& old = group->second;
  are_ranges_known_ = false;
  if (old.id == appending_) {
    appending_ = 0;
  }
  for (size_t i = size; i < old.frames.size(); ++i) {
    bytes_ -= costOf(*old.frames[i]);
  }
  if (size == 0) {
    return groups_.erase(group);
  }
  old.frames.resize(size);
  old.start = old.end = group->first;
  for (const FramePtr& frame : old.frames) {
    old.start = std::min(old.start, frame->presentation_time);
    old.end = std::max(old.end, endOf(*frame));
  }
  return ++group;
}

}  // namespace browser::mse
