#include "apps/play/controls.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>

#include "apps/play/terminal.h"

namespace play {
namespace {

struct SeekKey {
  int key;
  double seconds;
};
constexpr SeekKey kSeekKeys[] = {{kKeyLeft, -5}, {kKeyRight, 5}, {kKeyDown, -60}, {kKeyUp, 60}};

constexpr int kVolumeStep = 5;  // Unit: percent
constexpr int kFullVolume = 100;

constexpr std::array<int, 10> kRates = {-4000, -2000, -1000, 250,  500,
                                        1000,  1500,  2000,  4000, 8000};

}  // namespace

Controls::Controls(Host* host, const Playback* playback, View* view, int volume, bool is_muted)
    : host_(host), playback_(playback), view_(view), volume_(volume), is_muted_(is_muted) {}

Controls::Request Controls::onKey(int key) {
  for (const SeekKey& row : kSeekKeys) {
    if (row.key == key) {
      seekBy(row.seconds);
    }
  }
  switch (key) {
    case ' ':
      togglePause();
      break;
    case '+':
      changeRate(1);
      break;
    case '-':
      changeRate(-1);
      break;
    case '9':
      changeVolume(volume_ - kVolumeStep, false);
      break;
    case '0':
      changeVolume(volume_ + kVolumeStep, false);
      break;
    case 'm':
      changeVolume(volume_, !is_muted_);
      break;
    case 'a':
      nextAudio();
      break;
    case 't':
      nextSubtitle();
      break;
    case '?':
      std::fprintf(stderr, "%s%s", view_->live() ? "\r\033[K" : "", kKeyHelp);
      break;
    case '>':
      return Request::kNext;
    case 'q':
      return Request::kQuit;
    default:
      break;
  }
  return Request::kNone;
}

// Any state but paused, seeking for instance, leads to playing.
void Controls::togglePause() {
  if (playback_->state == vexa::PLAY_STATE_PAUSED) {
    host_->play();
  } else {
    host_->pause();
  }
}

void Controls::seekBy(double seconds) {
  const double position = host_->position();
  if (position < 0) {
    return;
  }
  double target = std::max(position + seconds, 0.0);
  if (playback_->duration > 0) {
    target = std::min(target, playback_->duration);
  }
  host_->seek(target);
}

void Controls::changeRate(int steps) {
  const auto here = std::lower_bound(kRates.begin(), kRates.end(), playback_->rate);
  const auto index = std::clamp<std::ptrdiff_t>(here - kRates.begin() + steps, 0,
                                                static_cast<std::ptrdiff_t>(kRates.size()) - 1);
  host_->setRate(kRates[static_cast<size_t>(index)]);
}

int Controls::applyVolume() { return host_->setVolume(is_muted_ ? 0 : volume_); }

void Controls::changeVolume(int percent, bool is_muted) {
  volume_ = std::clamp(percent, 0, kFullVolume);
  is_muted_ = is_muted;
  if (applyVolume() == 0) {
    view_->note(is_muted_ ? "muted" : "volume " + std::to_string(volume_) + " %");
  }
}

void Controls::nextAudio() {
  std::vector<Track> tracks = host_->tracks();
  std::vector<Track> audio;
  std::copy_if(tracks.begin(), tracks.end(), std::back_inserter(audio),
               [](const Track& track) { return track.type == vexa::TRACK_TYPE_AUDIO; });
  if (audio.size() < 2) {
    return;
  }
  const auto current =
      std::find_if(audio.begin(), audio.end(), [](const Track& track) { return track.selected; });
  const auto index = (static_cast<size_t>(current - audio.begin()) + 1) % audio.size();
  host_->player().selectTrack(vexa::TRACK_TYPE_AUDIO, static_cast<int>(index));
}

// From none through all tracks to none again.
void Controls::nextSubtitle() {
  int count = 0;
  int current = -1;
  for (const Track& track : host_->tracks()) {
    if (track.type != vexa::TRACK_TYPE_SUBTITLE) {
      continue;
    }
    if (track.selected) {
      current = track.index;
    }
    ++count;
  }
  if (current + 1 < count) {
    host_->player().selectTrack(vexa::TRACK_TYPE_SUBTITLE, current + 1);
  } else if (current >= 0) {
    host_->player().unselectTrack(vexa::TRACK_TYPE_SUBTITLE, -1);
  }
}

}  // namespace play
