#include "apps/play/session.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "apps/play/optional_platform.h"
#include "apps/play/stop_signals.h"
#include "interface/media_player_listener.h"

namespace play {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Longer than any error report of an engine may take, so that the engine's own report comes first.
constexpr seconds kProgressTimeout{20};
// The cause of a refused operation usually follows as an error of its own, with a better sentence.
constexpr seconds kReasonTimeout{1};
constexpr milliseconds kLiveTick{200};
constexpr milliseconds kQuietTick{500};
constexpr milliseconds kFeedTick{100};
constexpr int kFullVolume = 100;

const Ending kRequested = {0, "asked", false};

}  // namespace

Session::Session(const Options& options, const Media& media, View* view, const Output* output,
                 int stop_fd)
    : options_(options),
      media_(media),
      view_(view),
      output_(output),
      stop_fd_(stop_fd),
      host_(&queue_, options.mse),
      terminal_(!options.reads_media),
      controls_(&host_, &playback_, view, options.playback.volume.value_or(kFullVolume),
                options.playback.mute) {}

Ending Session::run() {
  start();
  while (!ended()) {
    wait();
    drain();
    if (!ended() && host_.feeder() != nullptr) {
      host_.feeder()->feed();
      if (host_.feeder()->isEmpty()) {
        fail("none of its frames can be read");
      }
    }
    checkDeadlines();
    if (!ended() && view_->live()) {
      view_->tick(now());
    }
    checkOutput();
  }
  finish();
  return *ending_;
}

void Session::start() {
  vexa::IMediaPlayer& player = host_.player();
  expect(player.setVideoWindow(options_.window, false), "the video window");
  if (options_.playback.volume || options_.playback.mute) {
    expect(controls_.applyVolume(), options_.playback.mute ? "--mute" : "--volume");
  }
  if (options_.playback.loop) {
    expect(host_.setLoop(*options_.playback.loop), "--loop");
  }
  load_time_ = last_progress_ = Clock::now();
  if (MseFeeder* const feeder = host_.feeder()) {
    const std::string trouble = feeder->open(media_.input, options_.engine);
    if (!trouble.empty()) {
      fail(trouble);
    }
    playback_.duration = feeder->duration();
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
  load_requested_ = true;
  load_time_ = Clock::now();
  const int result = host_.player().load(media_.url.c_str());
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
    end({signalStatus(), "interrupted", true});
  }
  if (fds[2].revents == 0) {
    return;
  }
  for (const int key : terminal_.read()) {
    onKey(key);
  }
}

// A reader that has left, as in `vexa-play ... | head`, has what it wants.
void Session::checkOutput() {
  if (ended() || output_->error() == 0) {
    return;
  }
  if (output_->error() == EPIPE) {
    return end({0, "asked", true});
  }
  output_->explainError();
  end({1, "error", true});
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
  if (options_.playback.end && playback_.state == vexa::PLAY_STATE_PLAYING && playback_.rate > 0 &&
      last_position_ >= 0) {
    const double left = (*options_.playback.end - last_position_) * 1000 * 1000 / playback_.rate;
    const double limit = static_cast<double>(timeout.count());
    timeout = milliseconds{static_cast<int>(std::clamp(left, 1.0, std::max(limit, 1.0)))};
  }
  return static_cast<int>(timeout.count());
}

void Session::drain() {
  for (const Event& event : queue_.takeAll()) {
    note(event);
    view_->show(event, now());
    react(event);
  }
}

void Session::note(const Event& event) {
  last_progress_ = event.at;
  switch (event.kind) {
    case EventKind::kState:
      playback_.state = event.a;
      break;
    case EventKind::kDuration:
      playback_.duration = event.seconds;
      break;
    case EventKind::kDrmInitData:
      playback_.is_protected = true;
      break;
    case EventKind::kPlayerEvent:
      if (event.a == vexa::PLAYER_EVENT_PLAY_RATE) {
        playback_.rate = event.b;
      }
      break;
    default:
      break;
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
      if (stage_ == Stage::kPlaying && rate_pending_) {
        expect(host_.setRate(*options_.playback.rate), "--rate");
        rate_pending_ = false;
      }
      break;
    case EventKind::kPlayerEvent:
      if (event.a == vexa::PLAYER_EVENT_BUFFER_ENOUGH && host_.feeder() != nullptr) {
        host_.feeder()->retry();
      }
      break;
    case EventKind::kComplete:
      end({0, "completed", false});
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
      fail(engineFailure(event.a, playback_.is_protected && !options_.drm.on));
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
  } else if (!load_requested_ && page_->mayLoad()) {
    load();
  }
}

void Session::onLoaded() {
  if (stage_ != Stage::kLoading) {
    return;
  }
  stage_ = Stage::kLoaded;
  vexa::IMediaPlayer& player = host_.player();
  const PlaybackOptions& playback = options_.playback;
  if (options_.tracks) {
    view_->showTracks(host_.tracks());
  }
  if (playback.audio) {
    expect(player.selectTrack(vexa::TRACK_TYPE_AUDIO, *playback.audio), "--audio");
  }
  if (playback.subtitle) {
    expect(player.selectTrack(vexa::TRACK_TYPE_SUBTITLE, *playback.subtitle), "--subtitle");
  }
  if (playback.subtitle_url) {
    expect(host_.addSubtitle(*playback.subtitle_url), "--subtitle");
  }
  if (playback.start) {
    warnIfBeyond("--start", *playback.start);
    expect(host_.seek(*playback.start), "--start");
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
  const PlaybackOptions& playback = options_.playback;
  if (playback.stop_after) {
    stop_time_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(*playback.stop_after));
  }
  rate_pending_ = playback.rate.has_value();
  if (playback.seek) {
    warnIfBeyond("--seek", *playback.seek);
    const int result = host_.seek(*playback.seek);
    expect(result, "--seek");
    if (result == 0) {
      return;
    }
  }
  if (rate_pending_) {
    expect(host_.setRate(*playback.rate), "--rate");
  }
  rate_pending_ = false;
}

void Session::checkDeadlines() {
  if (ended()) {
    return;
  }
  const Clock::time_point now = Clock::now();
  if (stop_time_ && now >= *stop_time_) {
    return end(kRequested);
  }
  if (stage_ == Stage::kLoading) {
    if (now - load_time_ > kProgressTimeout) {
      fail("it does not load within 20 s");
    }
    return;
  }
  if (refusal_time_ && now - *refusal_time_ > kReasonTimeout) {
    return fail("the player refuses to play it");
  }
  const double position = host_.position();
  if (stage_ == Stage::kPlaying && options_.playback.end && position >= *options_.playback.end) {
    return end(kRequested);
  }
  checkProgress(position);
}

void Session::checkProgress(double position) {
  const Clock::time_point now = Clock::now();
  if (position != last_position_ || playback_.state == vexa::PLAY_STATE_PAUSED) {
    last_progress_ = now;
  }
  last_position_ = position;
  if (now - last_progress_ > kProgressTimeout) {
    fail("playback stands still for 20 s");
  }
}

void Session::onKey(int key) {
  switch (controls_.onKey(key)) {
    case Controls::Request::kNext:
      return end(kRequested);
    case Controls::Request::kQuit:
      return end({0, "asked", true});
    case Controls::Request::kNone:
      break;
  }
}

Status Session::now() {
  Status status;
  status.state = playback_.state;
  status.position = host_.position();
  status.duration = playback_.duration;
  status.rate = playback_.rate;
  if (view_->live() && stage_ != Stage::kLoading) {
    status.buffered_end = host_.bufferedEnd();
  }
  return status;
}

void Session::end(const Ending& ending) {
  if (!ended()) {
    ending_ = ending;
  }
}

void Session::fail(const std::string& sentence) {
  if (ended()) {
    return;
  }
  const char* const line_start = view_->live() ? "\r\033[K" : "";
  std::fprintf(stderr, "%svexa-play: cannot play '%s': %s\n", line_start,
               printable(media_.url).c_str(), sentence.c_str());
  end({1, "error", false});
}

// The library stays where it is then.
void Session::warnIfBeyond(const char* option, double seconds) {
  if (playback_.duration > 0 && seconds > playback_.duration) {
    std::fprintf(stderr, "vexa-play: %s %g is beyond the end, at %.3f s\n", option, seconds,
                 playback_.duration);
  }
}

void Session::expect(int result, const char* option) {
  if (result != 0) {
    std::fprintf(stderr, "vexa-play: the player refuses %s (result %d)\n", option, result);
  }
}

}  // namespace play
