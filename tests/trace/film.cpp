// A browser on the simulated platform: plays one of the films of the table, for a recorder to see.
// Usage: trace_film FILM
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "display_source/display_source_msg.h"
#include "interface/drm_agent.h"
#include "interface/media_player.h"
#include "interface/mse_data_sink.h"
#include "log/media_log.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_drm.h"
#include "platform/sim/sim_mse.h"
#include "vexa_config.h"

namespace {

using sim::On;
using vexa::IMediaPlayer;
using vexa::IVmpDrmAgent;

constexpr char kUrl[] = "http://film.example/clip.mp4";

// Events by name; a film waits for those that it needs.
class Browser : public vexa::IMediaPlayerListener, public vexa::IVmpDrmAgentListener {
 public:
  void onLoaded(int) override { met("loaded"); }
  void onPlayStateChanged(int, vexa::VexaMediaPlayerPlayState state,
                          vexa::VexaMediaPlayerPlayState) override {
    met("state" + std::to_string(state));
  }
  void onPlayComplete(int) override { met("complete"); }
  void onSeekComplete(int, double) override { met("seek"); }
  void onPlayerEvent(int, int code, int, int, const std::string&) override {
    if (code == 11 && cue_ends_ != nullptr) {
      cue_ends_->destroy(false);
    }
    met("event" + std::to_string(code));
  }
  void onError(int, int, int, int) override { met("error"); }
  void onVideoSizeChanged(int, unsigned int, unsigned int) override { met("size"); }
  void onDurationChanged(int, double) override { met("duration"); }
  void onDrmInitData(int, int, const std::string&, int) override { met("init_data"); }
  void OnDrmMessageResult(const std::string&, const std::string&, int) override { met("result"); }

  void await(const std::string& event) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(20),
                           [&] { return met_.find(" " + event + " ") != std::string::npos; })) {
      fprintf(stderr, "trace_film: no %s, only%s\n", event.c_str(), met_.c_str());
      _exit(1);
    }
    met_ = " ";
  }

  IMediaPlayer* cue_ends_ = nullptr;  // destroyed from inside the event of a cue

 private:
  void met(const std::string& event) {
    const std::lock_guard<std::mutex> lock(mutex_);
    met_ += event + " ";
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::string met_ = " ";
};

Browser browser;

std::unique_ptr<IMediaPlayer> make(vexa::VexaLoadType type = vexa::LOAD_TYPE_URL) {
  std::unique_ptr<IMediaPlayer> player(IMediaPlayer::create(0, type));
  player->setPlayerListener(&browser);
  return player;
}

void loadAndPlay(IMediaPlayer& player) {
  player.setVideoWindow({0, 0, 1280, 720}, false);
  player.load(kUrl);
  browser.await("loaded");
  player.play();
  browser.await("state5");
}

void end(std::unique_ptr<IMediaPlayer> player) {
  player->stop(false);
  browser.await("state9");
  player->destroy(false);
}

VexaMediaPlayerHandle engine() { return sim::players().front(); }

void playFilm() {
  int level = 0;
  vexa_mas_config_get_int("browser_media_log_level", &level);  // past the library
  auto player = make();
  loadAndPlay(*player);
  double seconds = 0;
  unsigned int count = 0;
  vexa::VexaAudioTrackInfo audio;
  player->getCurrentPosition(&seconds);
  player->getDuration(&seconds);
  player->getTrackCount(vexa::TRACK_TYPE_AUDIO, &count);
  player->getTrackByIndex(vexa::TRACK_TYPE_AUDIO, 0, &audio);
  player->seek(12.5);
  browser.await("seek");
  player->setPlayRate(2000);
  browser.await("event12");
  player->pause();
  browser.await("state4");
  double range[2] = {};
  unsigned int size = sizeof(range);
  player->getParam(vexa::E_PARAM_TYPE_BUFFERED, range, &size);
  player->setParam(vexa::E_PARAM_TYPE_SELECT_SUBTITLE_URL, "http://me:pw@a.example/s.srt", 28);
  end(std::move(player));
}

void reload() {
  auto player = make();
  loadAndPlay(*player);
  sim::deliverState(engine(), VEXA_MEDIA_PLAYER_STATE_FINISHED, On::kDispatcher);
  browser.await("complete");
  player->stop(false);
  browser.await("state9");
  const int32_t passes = 3;
  player->setParam(vexa::E_PARAM_TYPE_LOOP_COUNT, &passes, sizeof(passes));
  loadAndPlay(*player);
  end(std::move(player));
}

void fail() {
  sim::setLoadError(kUrl, VEXA_MEDIA_ERROR_NOT_FOUND);
  auto player = make();
  player->load(kUrl);
  browser.await("error");
  sim::fail("vexa_media_player_start", 1);
  player->play();
  player->setVolume(50);
  double seconds = 0;
  player->getDuration(&seconds);
  player->destroy(false);
}

void showCues() {
  auto player = make();
  loadAndPlay(*player);
  const VexaMediaPlayerTextCueTrack_t track = {1, 7, "a", "eng", "English", "showing", nullptr};
  sim::deliverTextCueTrack(engine(), &track, On::kDispatcher);
  browser.await("event9");
  browser.cue_ends_ = player.get();
  const VexaMediaPlayerTextCue_t cue = {1, "c1", 1000, 2000, "Hello\n\"you\"", 11};
  sim::deliverTextCue(engine(), &cue, On::kDispatcher);
  browser.await("event11");
  player->destroy(false);
}

void fitWindow() {
  auto player = make();
  loadAndPlay(*player);
  const VexaMediaPlayerMetaData_t size = {2, 0, 720, 576, 1.0667};
  sim::deliverMetaData(engine(), &size, On::kDispatcher);
  browser.await("size");
  VexaRect rect = {};
  player->setVideoWindow({100, 50, 640, 360}, false);
  player->getVideoWindow(&rect);
  unsigned int width = 0;
  unsigned int height = 0;
  player->getVideoSize(&width, &height);
  player->unselectTrack(vexa::TRACK_TYPE_VIDEO, -1);
  player->selectTrack(vexa::TRACK_TYPE_VIDEO, 0);
  end(std::move(player));
}

void pushFilm() {
  auto player = make(vexa::LOAD_TYPE_MSE);
  vexa::IMseDataSink* const sink = player->attachMSEDataSink();
  sink->open();
  sink->setVideoParam(9, 640, 360);
  sink->setAudioParam(7, 48000, 2);
  unsigned char frame[2000] = {};
  for (unsigned int i = 0; i < 20; ++i) {
    frame[0] = static_cast<unsigned char>(i);
    sink->appendFrame(frame, 100 * i + 1, 40 * i, 0, nullptr);
    sink->appendFrame(frame, 300, 21 * i, 1, nullptr);
  }
  player->setPlayRate(1000);
  browser.await("state5");
  player->setVideoWindow({-10, 0, 640, 360}, false);
  player->seek(3.7);
  sink->setAudioVolume(70);
  player->setPlayRate(0);
  browser.await("state4");
  player->setPlayRate(1000);
  sink->appendFrame(nullptr, 0, 0, 0x80000000, nullptr);
  sink->appendFrame(nullptr, 0, 0, 0x80000001, nullptr);
  browser.await("complete");
  sink->appendFrame(frame, 10, 4000, 0x100, nullptr);
  sink->setAudioParam(2, 48000, 2);  // an unknown codec
  player->stop(false);
  browser.await("state9");
  player->destroy(false);
}

constexpr char kType[] = "application/vnd.ms-playready.initiator+xml";
constexpr char kSystem[] = "urn:dvb:casystemid:19219";

constexpr char kAcquire[] =
    "<LicenseAcquisition><Header><WRMHEADER><DATA>made up</DATA></WRMHEADER></Header>"
    "</LicenseAcquisition>";

constexpr char kQuery[] =
    "<LicenseQuery><Header><WRMHEADER><DATA>made up</DATA></WRMHEADER></Header></LicenseQuery>";

std::string message(const std::string& content) {
  return "<PlayReadyInitiator xmlns=\"http://schemas.microsoft.com/DRM/2007/03/protocols/\">" +
         content + "</PlayReadyInitiator>";
}

// The agent counts on when the result has returned. Asked for a licence that there is not, it says
// no more than the number that it is at.
void send(IVmpDrmAgent& agent, const std::string& content, const char* type = kType) {
  const std::string id = agent.SendDRMMessage(type, message(content), kSystem);
  browser.await("result");
  while (agent.SendDRMMessage(kType, message(kQuery), kSystem) == id) {
    sched_yield();
  }
}

void obtainLicence() {
  sim::setDrmResponse("<licence>made up<CustomData>server data</CustomData></licence>");
  sim::setDrmUrl("http://me:word@licence.example/rights");
  IVmpDrmAgent& agent = *IVmpDrmAgent::GetInstance();
  agent.SetListener(&browser);
  agent.Create();
  send(agent, "<SetCustomData><CustomData>made-up secret</CustomData></SetCustomData>");
  send(agent,
       "<LicenseServerUriOverride><LA_URL>http://u:p@a.example/?a=1&b=2</LA_URL>"
       "</LicenseServerUriOverride>");
  agent.SendDRMMessage(kType, message(kAcquire), kSystem);
  browser.await("result");
  auto player = make();
  loadAndPlay(*player);
  end(std::move(player));
  agent.Destroy();
}

void refuseLicence() {
  IVmpDrmAgent& agent = *IVmpDrmAgent::GetInstance();
  agent.SetListener(&browser);
  agent.Create();
  send(agent, kAcquire, "text/plain");
  send(agent, "<Unknown/>");
  sim::setDrmResponse("<soap:Fault>no<CustomData>reason</CustomData></soap:Fault>");
  send(agent, kAcquire);
  sim::setDrmAnswer(sim::DrmStep::kRequestKey, sim::DrmAnswer::kFailure);
  send(agent, kAcquire);
  agent.Destroy();
}

VEXA_ERR switchDisplay(vexaDisplayerSource) { return 0; }

void arbitrate() {
  VexaDisplaySourceMsg* const arbiter = VexaDisplaySourceMsg::getInstance();
  arbiter->registerChangeDisplaySourceCallback(&switchDisplay);
  auto first = make();
  auto second = make();
  loadAndPlay(*first);
  loadAndPlay(*second);
  arbiter->VBchangeDisplaySourceTo_DTV();
  first->stop(false);
  browser.await("state9");
  int source = 0;
  arbiter->getCurrentSource(source);
  end(std::move(second));
  arbiter->getCurrentSource(source);
  first->destroy(false);
  delete first.release();
}

// The listener's memory belongs to something else before the last events. What lies there leads to
// the same functions, so that the film goes on.
void loseListener() {
  constexpr std::size_t kWords = 16;
  auto player = make();
  loadAndPlay(*player);
  void** table = nullptr;
  memcpy(&table, static_cast<void*>(&browser), sizeof(table));
  auto* const elsewhere = new void*[kWords];
  memcpy(elsewhere, table, kWords * sizeof(*table));
  memcpy(static_cast<void*>(&browser), &elsewhere, sizeof(elsewhere));
  player->pause();
  browser.await("state4");
  memcpy(static_cast<void*>(&browser), &table, sizeof(table));
  player->destroy(false);
  delete[] elsewhere;
}

// For whoever kills it.
void hang() {
  auto player = make();
  loadAndPlay(*player);
  printf("hanging\n");
  fflush(stdout);
  for (;;) {
    pause();
  }
}

constexpr struct {
  const char* name;
  void (*play)();
} kFilms[] = {
    {"film", &playFilm},
    {"reload", &reload},
    {"error", &fail},
    {"cues", &showCues},
    {"window", &fitWindow},
    {"pushed", &pushFilm},
    {"licence", &obtainLicence},
    {"refused", &refuseLicence},
    {"arbitration", &arbitrate},
    {"lost", &loseListener},
    {"hang", &hang},
};

void prepare() {
  sim::setBehaviour(sim::Behaviour::kAutomatic);
  sim::setRecording(false);
  sim::setDuration(100);
  sim::setPosition(0);
  sim::setBuffered(0, 20);
  sim::setText(sim::Store::kReceiver, "PrefAudLang", "eng");
  sim::setInt(sim::Store::kReceiver, "ParentalRating", 18);
  sim::setInt(sim::Store::kBrowser, "browser_media_log_level", 2);
  sim::setText(sim::Store::kBrowser, "MediaplayerProxy", "http://user:word@proxy.example:80");
  VexaMediaPlayerTrackInfo_t video = {};
  video.pixel_aspect_ratio = 1;
  video.width = 640;
  video.height = 360;
  video.selected = 1;
  sim::setTracks(VEXA_MEDIA_PLAYER_TRACK_VIDEO, {video});
  VexaMediaPlayerTrackInfo_t audio = {};
  strcpy(audio.language, "eng");
  audio.audio_channels = 2;
  audio.kind = 4;
  audio.selected = 1;
  sim::setTracks(VEXA_MEDIA_PLAYER_TRACK_AUDIO, {audio});
  reset_media_log();
}

}  // namespace

int main(int argc, char** argv) {
  for (const auto& film : kFilms) {
    if (argc == 2 && strcmp(argv[1], film.name) == 0) {
      prepare();
      film.play();
      return 0;
    }
  }
  fprintf(stderr, "usage: trace_film FILM\n");
  return 2;
}
