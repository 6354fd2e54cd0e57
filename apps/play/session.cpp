#include "apps/play/session.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "apps/play/stop_signals.h"
#include "vexa_screen.h"

// A platform without a way to look at its screen still links.
#pragma weak vexa_screen_save_png

namespace play {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Longer than any error report of an engine may take, so that the engine's own word comes first.
constexpr seconds kPatience{20};
// What a refused operation is due to usually follows as an error of its own, with a better
// sentence.
constexpr seconds kReasonPatience{1};
constexpr milliseconds kLiveTick{200};
constexpr milliseconds kQuietTick{500};
constexpr milliseconds kFeedTick{100};
constexpr seconds kStopPatience{2};
constexpr unsigned int kEndPatienceSeconds = 15;

constexpr std::array<int, 10> kRates = {-4000, -2000, -1000, 250,  500,
                                        1000,  1500,  2000,  4000, 8000};

}  // namespace

Session::Session(const Options& options, View* view, std::FILE* out, int stop_fd)
    : options_(options), view_(view), out_(out), stop_fd_(stop_fd), host_(&queue_, options.mse) {}

int Session::run() {
  start();
  while (!ended()) {
    wait();
    drain();
    if (!ended() && host_.feeder() != nullptr) {
      host_.feeder()->feed();
    }
    checkDeadlines();
    if (!ended() && view_->live()) {
      view_->tick(now());
    }
    // Nobody reads any more: `vexa-play ... | head`.
    if (!ended() && std::ferror(out_) != 0) {
      end(0, "asked");
    }
  }
  finish();
  return exit_status_;
}

void Session::start() {
  vexa::IMediaPlayer& player = host_.player();
  expect(player.setVideoWindow(options_.window, false), "the video window");
  if (options_.volume) {
    expect(host_.setVolume(*options_.volume), "--volume");
  }
  if (options_.loop) {
    expect(host_.setLoop(*options_.loop), "--loop");
  }
  load_time_ = last_progress_ = Clock::now();
  if (MseFeeder* const feeder = host_.feeder()) {
    const std::string trouble = feeder->open(options_.mse_file);
    if (!trouble.empty()) {
      fail(trouble);
    }
    duration_ = feeder->duration();
    return;
  }
  if (options_.drm.on) {
    page_ = std::make_unique<DrmPage>(options_.drm, &queue_);
    if (!page_->begin()) {
      return fail("the engine has no PlayReady DRM system");
    }
    if (!page_->mayLoad()) {
      return;
    }
  }
  load();
}

void Session::load() {
  load_asked_ = true;
  load_time_ = Clock::now();
  const int result = host_.player().load(options_.url.c_str());
  if (result != 0) {
    fail("the player refuses to load it (result " + std::to_string(result) + ")");
  }
}

void Session::wait() {
  pollfd fds[] = {{queue_.fd(), POLLIN, 0},
                  {stop_fd_, POLLIN, 0},
                  {terminal_.active() ? STDIN_FILENO : -1, POLLIN, 0}};
  poll(fds, std::size(fds), pollTimeout());
  if (fds[1].revents != 0) {
    end(0, "asked");
  }
  if (fds[2].revents == 0) {
    return;
  }
  for (const int key : terminal_.read()) {
    onKey(key);
  }
}

int Session::pollTimeout() const {
  milliseconds timeout = view_->live() ? kLiveTick : kQuietTick;
  if (host_.feeder() != nullptr) {
    timeout = host_.feeder()->busy() ? milliseconds{0} : kFeedTick;
  }
  if (stop_time_) {
    const auto left = std::chrono::ceil<milliseconds>(*stop_time_ - Clock::now());
    timeout = std::clamp(left, milliseconds{0}, timeout);
  }
  return static_cast<int>(timeout.count());
}

void Session::drain() {
  for (const Event& event : queue_.takeAll()) {
    last_progress_ = event.at;
    if (event.kind == EventKind::kState) {
      state_ = event.a;
    }
    if (event.kind == EventKind::kDuration) {
      duration_ = event.seconds;
    }
    if (event.kind == EventKind::kPlayerEvent && event.a == vexa::PLAYER_EVENT_PLAY_RATE) {
      rate_ = event.b;
    }
    view_->show(event, now());
    react(event);
  }
}

void Session::react(const Event& event) {
  if (ended()) {
    return;
  }
  switch (event.kind) {
    case EventKind::kLoaded:
      onLoaded();
      break;
    case EventKind::kState:
      if (event.a == vexa::PLAY_STATE_PLAYING) {
        onPlaying();
      }
      break;
    case EventKind::kSeekComplete:
      if (rate_pending_) {
        expect(host_.setRate(*options_.rate), "--rate");
      }
      rate_pending_ = false;
      break;
    case EventKind::kPlayerEvent:
      if (event.a == vexa::PLAYER_EVENT_BUFFER_ENOUGH && host_.feeder() != nullptr) {
        host_.feeder()->retry();
      }
      break;
    case EventKind::kComplete:
      end(0, "completed");
      break;
    case EventKind::kDrmInitData:
      if (page_ != nullptr) {
        page_->onInitData(event.text);
      }
      break;
    case EventKind::kDrmResult:
      onDrmResult(event);
      break;
    case EventKind::kError:
      fail(std::string(errorSentence(event.a)) + " (error " + std::to_string(event.a) + ")");
      break;
    default:
      break;
  }
}

void Session::onDrmResult(const Event& event) {
  if (page_ == nullptr) {
    return;
  }
  page_->onResult(event);
  if (!page_->failure().empty() && !options_.drm.insist) {
    fail("there is no licence: " + page_->failure());
  } else if (!load_asked_ && page_->mayLoad()) {
    load();
  }
}

void Session::onLoaded() {
  if (stage_ != Stage::kLoading) {
    return;
  }
  stage_ = Stage::kLoaded;
  vexa::IMediaPlayer& player = host_.player();
  if (options_.tracks) {
    view_->showTracks(host_.tracks());
  }
  if (options_.audio) {
    expect(player.selectTrack(vexa::TRACK_TYPE_AUDIO, *options_.audio), "--audio");
  }
  if (options_.subtitle) {
    expect(player.selectTrack(vexa::TRACK_TYPE_SUBTITLE, *options_.subtitle), "--subtitle");
  }
  if (options_.subtitle_url) {
    expect(host_.addSubtitle(*options_.subtitle_url), "--subtitle");
  }
  if (host_.play() != 0) {
    refusal_time_ = Clock::now();
  }
}

void Session::onPlaying() {
  if (stage_ == Stage::kPlaying) {
    return;
  }
  stage_ = Stage::kPlaying;
  if (options_.stop_after) {
    stop_time_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(*options_.stop_after));
  }
  rate_pending_ = options_.rate.has_value();
  if (options_.seek) {
    const int result = host_.seek(*options_.seek);
    expect(result, "--seek");
    if (result == 0) {
      return;
    }
  }
  if (rate_pending_) {
    expect(host_.setRate(*options_.rate), "--rate");
  }
  rate_pending_ = false;
}

void Session::checkDeadlines() {
  if (ended()) {
    return;
  }
  const Clock::time_point now = Clock::now();
  if (stop_time_ && now >= *stop_time_) {
    return end(0, "asked");
  }
  if (stage_ == Stage::kLoading) {
    if (now - load_time_ > kPatience) {
      fail("it does not load within 20 s");
    }
    return;
  }
  if (refusal_time_ && now - *refusal_time_ > kReasonPatience) {
    return fail("the player refuses to play it");
  }
  const double position = host_.position();
  if (position != last_position_ || state_ == vexa::PLAY_STATE_PAUSED) {
    last_progress_ = now;
  }
  last_position_ = position;
  if (now - last_progress_ > kPatience) {
    fail("playback stands still for 20 s");
  }
}

void Session::onKey(int key) {
  constexpr int kSmallStep = 5;
  constexpr int kLargeStep = 60;
  switch (key) {
    case ' ':
      // Anything else, a seek for instance, is on its way to playing.
      if (state_ == vexa::PLAY_STATE_PAUSED) {
        host_.play();
      } else {
        host_.pause();
      }
      break;
    case kKeyLeft:
      seekBy(-kSmallStep);
      break;
    case kKeyRight:
      seekBy(kSmallStep);
      break;
    case kKeyDown:
      seekBy(-kLargeStep);
      break;
    case kKeyUp:
      seekBy(kLargeStep);
      break;
    case '+':
      changeRate(1);
      break;
    case '-':
      changeRate(-1);
      break;
    case 'a':
      nextAudio();
      break;
    case 't':
      nextSubtitle();
      break;
    case 'q':
      end(0, "asked");
      break;
    default:
      break;
  }
}

void Session::seekBy(double step) {
  const double position = host_.position();
  if (position < 0) {
    return;
  }
  double target = std::max(position + step, 0.0);
  if (duration_ > 0) {
    target = std::min(target, duration_);
  }
  host_.seek(target);
}

void Session::changeRate(int steps) {
  const auto here = std::lower_bound(kRates.begin(), kRates.end(), rate_);
  const auto index = std::clamp<std::ptrdiff_t>(here - kRates.begin() + steps, 0,
                                                static_cast<std::ptrdiff_t>(kRates.size()) - 1);
  host_.setRate(kRates[static_cast<size_t>(index)]);
}

void Session::nextAudio() {
  std::vector<Track> tracks = host_.tracks();
  std::vector<Track> audio;
  std::copy_if(tracks.begin(), tracks.end(), std::back_inserter(audio),
               [](const Track& track) { return track.type == vexa::TRACK_TYPE_AUDIO; });
  if (audio.size() < 2) {
    return;
  }
  const auto current =
      std::find_if(audio.begin(), audio.end(), [](const Track& track) { return track.selected; });
  const auto index = (static_cast<size_t>(current - audio.begin()) + 1) % audio.size();
  host_.player().selectTrack(vexa::TRACK_TYPE_AUDIO, static_cast<int>(index));
}

// From none through all tracks to none again.
void Session::nextSubtitle() {
  int count = 0;
  int current = -1;
  for (const Track& track : host_.tracks()) {
    if (track.type != vexa::TRACK_TYPE_SUBTITLE) {
      continue;
    }
    if (track.selected) {
      current = track.index;
    }
    ++count;
  }
  if (current + 1 < count) {
    host_.player().selectTrack(vexa::TRACK_TYPE_SUBTITLE, current + 1);
  } else if (current >= 0) {
    host_.player().unselectTrack(vexa::TRACK_TYPE_SUBTITLE, -1);
  }
}

void Session::finish() {
  armDeadline(kEndPatienceSeconds);
  const Status last = now();
  if (!options_.snapshot.empty() && exit_status_ == 0) {
    takeSnapshot();
  }
  if (const MseFeeder* const feeder = host_.feeder()) {
    const MseFeeder::Statistics& fed = feeder->statistics();
    queue_.push({EventKind::kFed, fed.frames, fed.refusals, 0, fed.longest_call});
  }
  host_.player().stop(false);
  awaitStopped();
  host_.end();
  page_.reset();
  drain();
  view_->showEnding({exit_status_, ending_reason_.c_str()}, last);
}

void Session::takeSnapshot() {
  const char* const path = options_.snapshot.c_str();
  if (vexa_screen_save_png != nullptr && vexa_screen_save_png(path) == 0) {
    return;
  }
  std::fprintf(stderr, "vexa-play: cannot write the screen to %s\n", path);
  exit_status_ = 1;
}

// The stop is reported from another thread; a browser that destroys at once would not hear of it.
void Session::awaitStopped() {
  const Clock::time_point deadline = Clock::now() + kStopPatience;
  drain();
  if (state_ == vexa::PLAY_STATE_NULL) {
    return;
  }
  while (state_ != vexa::PLAY_STATE_STOPPED && Clock::now() < deadline) {
    pollfd fd = {queue_.fd(), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(kLiveTick.count()));
    drain();
  }
}

Status Session::now() {
  Status status;
  status.state = state_;
  status.position = host_.position();
  status.duration = duration_;
  status.rate = rate_;
  if (view_->live() && stage_ != Stage::kLoading) {
    status.buffered_end = host_.bufferedEnd();
  }
  return status;
}

void Session::end(int exit_status, const char* reason) {
  if (ended()) {
    return;
  }
  exit_status_ = exit_status;
  ending_reason_ = reason;
}

void Session::fail(const std::string& sentence) {
  if (ended()) {
    return;
  }
  const char* const line_start = view_->live() ? "\r\033[K" : "";
  std::fprintf(stderr, "%svexa-play: cannot play '%s': %s\n", line_start,
               printable(options_.url).c_str(), sentence.c_str());
  end(1, "error");
}

void Session::expect(int result, const char* what) {
  if (result == 0) {
    return;
  }
  std::fprintf(stderr, "vexa-play: the player refuses %s (result %d)\n", what, result);
}

}  // namespace play
