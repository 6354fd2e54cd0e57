// Life of a player, its reports, and what it remembers from load to load.
#include "platform/gstreamer/url/url_player.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/gstreamer/base/framework.h"
#include "platform/gstreamer/base/protection.h"
#include "platform/gstreamer/system/fonts.h"
#include "platform/gstreamer/system/http_headers.h"

namespace vexa_gst {

namespace {

std::string textOr(const char* text) { return text == nullptr ? std::string() : text; }

void beginTeardown(const std::shared_ptr<PipelineTeardown>& teardown) {
  if (teardown != nullptr) {
    teardown->begin();
  }
}

}  // namespace

std::shared_ptr<UrlPlayer> UrlPlayer::create() {
  auto player = std::make_shared<UrlPlayer>();
  player->prepareHost();
  try {
    player->loop_.start(player, [raw = player.get()] { raw->onTick(); });
  } catch (const std::system_error&) {
    return nullptr;
  }
  return player;
}

UrlPlayer::UrlPlayer()
    : screen_([this] {
        loop_.post([this] { stepPresentLoad([](Load& load) { load.onFrameSize(); }); });
      }),
      host_{&screen_, &settings_, {}, {}, {}, {}} {}

void UrlPlayer::prepareHost() {
  const std::weak_ptr<UrlPlayer> weak = weak_from_this();
  host_.emit = [this](const std::weak_ptr<Load>& of, Report report) {
    emit(of, std::move(report));
  };
  const auto poster = [weak](void (EventLoop::*post)(EventLoop::Task)) {
    return [weak, post](const std::weak_ptr<Load>& of, LoadHost::Step step) {
      const std::shared_ptr<UrlPlayer> player = weak.lock();
      if (player != nullptr) {
        (player->loop_.*
         post)([raw = player.get(), of, step = std::move(step)] { raw->runStep(of, step); });
      }
    };
  };
  host_.post = poster(&EventLoop::post);
  host_.post_later = poster(&EventLoop::postLater);
  host_.subtitles = std::shared_ptr<SubtitleOverlay>(shared_from_this(), &screen_.subtitles());
}

void UrlPlayer::shutdown() {
  SharedTeardown latest;
  SharedTeardown retired;
  {
    const vexa::MutexLock lock(mutex_);
    is_shut_down_ = true;
    retired = retireLoad();
    latest = teardown_;
  }
  beginTeardown(retired);
  // Without the lock: the report in progress may be waiting for it. And without the pipeline's
  // threads and files once it returns, but for a call from inside a report, which must not wait.
  const bool may_wait = !loop_.isOwnThread();
  loop_.stop();
  if (may_wait && latest != nullptr) {
    latest->wait();
  }
}

// --- Reports and steps ---

void UrlPlayer::emit(const std::weak_ptr<Load>& of, Report report) {
  loop_.post([this, of, is_of_load = !of.expired(), report = std::move(report)] {
    deliver(of, is_of_load, report);
  });
}

void UrlPlayer::deliver(const std::weak_ptr<Load>& of, bool is_of_load, const Report& report) {
  VexaMediaPlayerCallbacks callbacks;
  {
    const vexa::MutexLock lock(mutex_);
    const bool is_late = is_of_load && (load_ == nullptr || of.lock() != load_);
    if (is_late || is_shut_down_) {
      return;
    }
    callbacks = callbacks_;
  }
  report(callbacks);
}

void UrlPlayer::runStep(const std::weak_ptr<Load>& of, const LoadHost::Step& step) {
  SharedTeardown released;
  std::shared_ptr<Load> repeated;
  {
    const vexa::MutexLock lock(mutex_);
    Load* const load = alive();
    if (load == nullptr || of.lock() != load_) {
      return;
    }
    step(*load);
    if (!load->isAlive()) {
      released = releaseLoad();
    }
    if (load->isCutShort()) {
      repeated = std::make_shared<Load>(host_, *load_);
      load_ = repeated;
    }
  }
  beginTeardown(released);
  if (repeated != nullptr) {
    released->wait();
    beginAgain(repeated);
  }
}

// Unless something else was requested while the earlier pipeline was being stopped.
void UrlPlayer::beginAgain(const std::shared_ptr<Load>& load) {
  const vexa::MutexLock lock(mutex_);
  if (load_ != load) {
    return;
  }
  load->beginAgain(uri_);
  loop_.setTicking(load->isAlive());
}

void UrlPlayer::stepPresentLoad(const LoadHost::Step& step) {
  std::weak_ptr<Load> present;
  {
    const vexa::MutexLock lock(mutex_);
    present = load_;
  }
  runStep(present, step);
}

void UrlPlayer::onTick() {
  stepPresentLoad([](Load& load) { load.onTick(); });
}

// --- Loads ---

bool UrlPlayer::load(const char* url) {
  const std::string uri = url == nullptr || url[0] == '\0' ? std::string() : mediaUri(url);
  if (uri.empty()) {
    return false;
  }
  auto headers = configuredHttpHeaders();
  vexa::MutexLock lock(mutex_);
  // The devices of the old pipeline are free before the new one opens them.
  while (load_ != nullptr && !is_shut_down_) {
    const SharedTeardown retired = retireLoad();
    lock.unlock();
    beginTeardown(retired);
    lock.lock();
  }
  uri_ = uri;
  settings_.http.headers = std::move(headers);
  return beginLoad();
}

bool UrlPlayer::beginLoad() {
  if (is_shut_down_) {
    return false;
  }
  auto load = std::make_shared<Load>(host_);
  if (!load->begin(uri_)) {
    return false;
  }
  load_ = std::move(load);
  is_stop_reported_ = false;
  loop_.setTicking(true);
  return true;
}

// The player has no load any more.
UrlPlayer::SharedTeardown UrlPlayer::retireLoad() {
  if (load_ == nullptr) {
    return nullptr;
  }
  SharedTeardown released = load_->isAlive() ? releaseLoad() : nullptr;
  for (const int index : load_->takeCueTracks()) {
    emit({}, cueTrackRemovalReport(index));
  }
  load_ = nullptr;
  return released;
}

UrlPlayer::SharedTeardown UrlPlayer::releaseLoad() {
  loop_.setTicking(false);
  SharedTeardown released = load_->release();
  if (released != nullptr) {
    teardown_ = released;
  }
  return released;
}

Load* UrlPlayer::alive() { return load_ != nullptr && load_->isAlive() ? load_.get() : nullptr; }

bool UrlPlayer::stop() {
  SharedTeardown retired;
  {
    const vexa::MutexLock lock(mutex_);
    retired = retireLoad();
    settings_.early_subtitles.clear();
    settings_.early_choice.clear();
  }
  beginTeardown(retired);
  const vexa::MutexLock lock(mutex_);
  if (load_ == nullptr && !std::exchange(is_stop_reported_, true)) {
    emit({}, stateReport(VEXA_MEDIA_PLAYER_STATE_STOPPED));
  }
  return true;
}

// --- Remembered settings ---

bool UrlPlayer::registerCallbacks(const VexaMediaPlayerCallbacks& callbacks) {
  const vexa::MutexLock lock(mutex_);
  callbacks_ = callbacks;
  return true;
}

bool UrlPlayer::setProxy(const char* proxy) {
  const vexa::MutexLock lock(mutex_);
  settings_.http.proxy = textOr(proxy);
  if (!settings_.http.proxy.empty()) {
    shareProxy(settings_.http.proxy);
  }
  return true;
}

bool UrlPlayer::setUserAgent(const char* user_agent) {
  const vexa::MutexLock lock(mutex_);
  settings_.http.user_agent = textOr(user_agent);
  return true;
}

bool UrlPlayer::setLoop(int count) {
  const vexa::MutexLock lock(mutex_);
  settings_.passes = count;
  return true;
}

bool UrlPlayer::setDeviceConfig(const char* audio_lang, int audio_description,
                                const char* sub_lang) {
  const vexa::MutexLock lock(mutex_);
  settings_.preferences.audio_language = languageCode(textOr(audio_lang));
  settings_.preferences.subtitle_language = languageCode(textOr(sub_lang));
  settings_.preferences.audio_description = audio_description != 0;
  return true;
}

bool UrlPlayer::enableSubtitle(bool on) {
  const vexa::MutexLock lock(mutex_);
  settings_.subtitles_enabled = on;
  if (Load* const load = alive()) {
    load->applySubtitles();
  }
  return true;
}

// No media of this platform carries a rating that the age could be compared with.
bool UrlPlayer::setAudienceAge(int age) { return age >= 0; }

bool UrlPlayer::setFontPath(const char* path) {
  if (path == nullptr || path[0] == '\0') {
    return false;
  }
  const std::string family = registerFont(path);
  if (family.empty()) {
    return false;
  }
  screen_.subtitles().setFontFamily(family);
  return true;
}

bool UrlPlayer::setVolume(int percent) {
  if (percent < 0 || percent > 100) {
    return false;
  }
  const vexa::MutexLock lock(mutex_);
  settings_.volume = percent;
  if (Load* const load = alive()) {
    load->setVolume(percent);
  }
  return true;
}

bool UrlPlayer::setVideoRect(const VexaRect& rect) {
  if (!screen_.setRect(rect)) {
    return false;
  }
  const vexa::MutexLock lock(mutex_);
  Load* const load = alive();
  if (load != nullptr && screen_.needsFrameToUpdate()) {
    load->refreshFrame();
  }
  return true;
}

bool UrlPlayer::setDrmSystem(uintptr_t drm_system, const void* session, int session_size) {
  // Nothing to remember: a stream finds its keys by their ids, whichever session holds them.
  return protection().has_session(drm_system, session, session_size);
}

bool UrlPlayer::setDrmInitiator(const char* la_url, const char* custom_data) {
  protection().set_initiator(textOr(la_url), textOr(custom_data));
  return true;
}

// --- Subtitle files ---

bool UrlPlayer::isEarlySubtitle(const std::string& url) {
  const auto& files = settings_.early_subtitles;
  return std::any_of(files.begin(), files.end(),
                     [&url](const Track& track) { return track.id == url; });
}

bool UrlPlayer::addSubtitle(const char* url, const char* kind, const char* label,
                            const char* language) {
  if (url == nullptr || url[0] == '\0') {
    return false;
  }
  const vexa::MutexLock lock(mutex_);
  Load* const load = alive();
  if (isEarlySubtitle(url) || (load != nullptr && load->hasSubtitle(url))) {
    return true;
  }
  Track track;
  track.id = url;
  track.kind = textOr(kind);
  track.label = textOr(label);
  track.language = textOr(language);
  if (load != nullptr && load->hasTracks()) {
    load->addSubtitle(std::move(track));
  } else {
    settings_.early_subtitles.push_back(std::move(track));
  }
  return true;
}

bool UrlPlayer::selectSubtitle(const char* url) {
  if (url == nullptr) {
    return false;
  }
  const vexa::MutexLock lock(mutex_);
  Load* const load = alive();
  if (load != nullptr && load->hasTracks()) {
    return load->selectSubtitle(url);
  }
  if (!isEarlySubtitle(url)) {
    return false;
  }
  settings_.early_choice = url;
  return true;
}

}  // namespace vexa_gst
