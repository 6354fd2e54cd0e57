// A browser that gives an engine occasion for every fault. Opens the platform for everybody, then
// the library, as browsers on boxes do.
// Usage: trace_faults PLATFORM LIBRARY early|url|loop|mse|drm
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "interface/drm_agent.h"
#include "interface/media_player.h"
#include "interface/mse_data_sink.h"

namespace {

using std::chrono::milliseconds;
using vexa::IMediaPlayer;

// What is looked at is the recording; here only time has to pass.
void rest(int time) { std::this_thread::sleep_for(milliseconds(time)); }

class Browser final : public vexa::IMediaPlayerListener, public vexa::IVmpDrmAgentListener {
 public:
  void onLoaded(int) override { takeTime(); }
  void onPlayStateChanged(int, vexa::VexaMediaPlayerPlayState state,
                          vexa::VexaMediaPlayerPlayState) override {
    if (ends_inside != nullptr) {
      ends_inside->destroy(false);
      ends_inside = nullptr;
    }
    if (state == vexa::PLAY_STATE_LOADED && slow) {
      is_inside = true;
      rest(500);
    }
    takeTime();
  }
  void onPlayComplete(int) override { takeTime(); }
  void onSeekComplete(int, double) override { takeTime(); }
  void onPlayerEvent(int, int, int, int, const std::string&) override { takeTime(); }
  void onError(int, int, int, int) override { takeTime(); }
  void onVideoSizeChanged(int, unsigned int, unsigned int) override { takeTime(); }
  void onDurationChanged(int, double) override { takeTime(); }
  void onDrmInitData(int, int, const std::string&, int) override { takeTime(); }
  void OnDrmMessageResult(const std::string&, const std::string&, int) override {
    if (agent_ends_inside != nullptr) {
      agent_ends_inside->Destroy();
      agent_ends_inside = nullptr;
    }
  }

  std::atomic<bool> slow{false};
  std::atomic<bool> is_inside{false};
  IMediaPlayer* ends_inside = nullptr;
  vexa::IVmpDrmAgent* agent_ends_inside = nullptr;

 private:
  // A second callback has to find the first one in progress.
  static void takeTime() { rest(25); }
};

Browser browser;
IMediaPlayer* (*create)(int, vexa::VexaLoadType);
vexa::IVmpDrmAgent* (*agentInstance)();

IMediaPlayer* make(vexa::VexaLoadType type) {
  IMediaPlayer* const player = create(0, type);
  player->setPlayerListener(&browser);
  player->setVideoWindow({0, 0, 1280, 720}, false);
  return player;
}

void watch(IMediaPlayer* player, int time) {
  double seconds = 0;
  for (int i = 0; i < time; i += 100) {
    player->getCurrentPosition(&seconds);
    rest(100);
  }
}

// Before a load, and loads that come to nothing.
void beforePlayback(IMediaPlayer* player, IMediaPlayer* other) {
  double seconds = -1;
  player->getDuration(&seconds);
  player->getCurrentPosition(&seconds);
  player->setVolume(101);
  player->play();
  other->stop(false);
  player->load("");
  player->seek(3);
  rest(100);
  player->setParam(vexa::E_PARAM_TYPE_SET_FONT, "/a/font", 7);
  const vexa::VexaSubtitleTrackInfo subtitle;
  player->setParam(vexa::E_PARAM_TYPE_ADD_SUBTITLE_URL, &subtitle, sizeof(subtitle));
  player->setDrmSystem(7, "session");
  player->load("sim:missing");
  rest(300);
  player->play();
  player->stop(false);
  rest(200);
  player->load("sim:clip");
  player->stop(false);
  rest(300);
  player->load("sim:clip");
  rest(300);
  player->load("sim:clip");
  rest(300);
  player->stop(false);
  rest(200);
  player->load("sim:clip");
  player->seek(1);
  player->play();
  player->pause();
  rest(2300);
  player->stop(false);
  rest(200);
}

void early() {
  IMediaPlayer* const other = make(vexa::LOAD_TYPE_URL);
  IMediaPlayer* const player = make(vexa::LOAD_TYPE_URL);
  beforePlayback(player, other);
  player->destroy(false);
  delete player;
  other->destroy(false);
  delete other;
}

void askForTracks(IMediaPlayer* player) {
  unsigned int count = 0;
  vexa::VexaAudioTrackInfo track;
  player->getTrackCount(vexa::TRACK_TYPE_VIDEO, &count);
  player->getTrackCount(vexa::TRACK_TYPE_AUDIO, &count);
  for (const int index : {0, 1, 99}) {
    player->getTrackByIndex(vexa::TRACK_TYPE_AUDIO, index, &track);
  }
}

void playback(IMediaPlayer* player) {
  double seconds = 0;
  player->setPlayRate(0);
  player->getDuration(&seconds);
  player->selectTrack(vexa::TRACK_TYPE_AUDIO, 0);
  watch(player, 2500);
  player->selectTrack(vexa::TRACK_TYPE_AUDIO, 1);
  player->seek(-1);
  player->seek(2.6);
  watch(player, 400);
  player->setPlayRate(2000);
  rest(100);
  player->setPlayRate(1000);
  watch(player, 400);
  player->pause();
  rest(200);
  watch(player, 400);
}

// What may be done at the end of a clip, three times, and a stop.
void atTheEnd(IMediaPlayer* player) {
  player->play();
  rest(200);
  player->seek(5.2);
  watch(player, 3300);
  player->play();
  rest(300);
  player->seek(5.2);
  watch(player, 1300);
  player->seek(2);
  rest(300);
  player->play();
  rest(100);
  player->seek(5.2);
  watch(player, 1300);
  player->pause();
  rest(2300);
  player->stop(false);
  watch(player, 300);
  player->stop(false);
  rest(300);
  player->play();
  rest(5300);
  player->stop(false);
  rest(300);
}

void url() {
  IMediaPlayer* const other = make(vexa::LOAD_TYPE_URL);
  IMediaPlayer* const player = make(vexa::LOAD_TYPE_URL);
  beforePlayback(player, other);
  browser.slow = true;
  player->load("sim:clip");
  while (!browser.is_inside) {
    rest(5);
  }
  askForTracks(player);
  player->play();
  browser.slow = false;
  rest(600);
  playback(player);
  atTheEnd(player);
  player->load("sim:clip");  // it does not play by itself
  rest(400);
  player->stop(false);
  rest(200);
  player->load("sim:clip");  // a start before it is loaded
  player->play();
  rest(2600);
  player->stop(false);
  rest(2300);
  browser.ends_inside = other;
  other->load("sim:clip");
  rest(200);
  player->destroy(false);
  player->pause();
  rest(200);
  delete player;
  other->destroy(false);
  rest(200);
  delete other;
}

void loop() {
  IMediaPlayer* const player = make(vexa::LOAD_TYPE_URL);
  const int32_t passes = 2;
  player->setParam(vexa::E_PARAM_TYPE_LOOP_COUNT, &passes, sizeof(passes));
  player->load("sim:clip");
  rest(300);
  player->play();
  watch(player, 6500);
  player->destroy(false);
  delete player;
}

void mse() {
  IMediaPlayer* const other = make(vexa::LOAD_TYPE_MSE);
  IMediaPlayer* const player = make(vexa::LOAD_TYPE_MSE);
  vexa::IMseDataSink* const sink = player->attachMSEDataSink();
  double seconds = 0;
  player->getCurrentPosition(&seconds);
  sink->setAudioVolume(101);
  sink->setVideoParam(9, 640, 360);
  unsigned char frame[100] = {};
  for (unsigned int i = 0; i < 150; ++i) {
    sink->appendFrame(frame, sizeof(frame), 40 * i, 0, nullptr);
  }
  player->setPlayRate(1000);
  watch(player, 2500);
  player->setPlayRate(0);
  rest(200);
  player->setVideoWindow({0, 0, 640, 360}, false);
  player->seek(4);
  player->getCurrentPosition(&seconds);
  for (unsigned int i = 100; i < 130; ++i) {
    sink->appendFrame(frame, sizeof(frame), 40 * i, 0, nullptr);
  }
  player->setPlayRate(1000);
  watch(player, 500);
  sink->appendFrame(nullptr, 0, 0, 0x80000000, nullptr);
  rest(1500);
  player->stop(false);
  watch(player, 200);
  player->stop(false);
  rest(2300);
  browser.ends_inside = other;
  other->setPlayRate(1000);
  rest(100);
  other->attachMSEDataSink()->appendFrame(frame, sizeof(frame), 0, 0, nullptr);
  rest(300);
  player->destroy(false);
  player->seek(1);
  player->setPlayRate(0);
  rest(200);
  delete player;
  other->destroy(false);
  delete other;
}

void send(vexa::IVmpDrmAgent* agent, int time) {
  agent->SendDRMMessage(
      "application/vnd.ms-playready.initiator+xml",
      "<PlayReadyInitiator><LicenseAcquisition><Header><WRMHEADER><DATA>a</DATA></WRMHEADER>"
      "</Header></LicenseAcquisition></PlayReadyInitiator>",
      "urn:dvb:casystemid:19219");
  rest(time);
}

void drm() {
  vexa::IVmpDrmAgent* const agent = agentInstance();
  agent->SetListener(&browser);
  send(agent, 100);  // without a system
  agent->Create();
  agent->Destroy();
  rest(100);
  agent->SetListener(&browser);  // Destroy has forgotten it
  agent->Create();
  send(agent, 1000);
  send(agent, 2500);
  browser.agent_ends_inside = agent;
  send(agent, 400);
  agent->Destroy();
  rest(200);
}

template <typename Function>
void find(void* library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
  if (*function == nullptr) {
    fprintf(stderr, "trace_faults: %s\n", dlerror());
    exit(2);
  }
}

void* open(const char* file, int flags) {
  void* const library = dlopen(file, RTLD_NOW | flags);
  if (library == nullptr) {
    fprintf(stderr, "trace_faults: %s\n", dlerror());
    exit(2);
  }
  return library;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    return 2;
  }
  open(argv[1], RTLD_GLOBAL);
  void* const library = open(argv[2], RTLD_LOCAL);
  find(library, "_ZN4vexa12IMediaPlayer6createEiNS_12VexaLoadTypeE", &create);
  find(library, "_ZN4vexa12IVmpDrmAgent11GetInstanceEv", &agentInstance);
  const std::map<std::string, void (*)()> parts = {
      {"early", &early}, {"url", &url}, {"loop", &loop}, {"mse", &mse}, {"drm", &drm}};
  const auto part = parts.find(argv[3]);
  if (part == parts.end()) {
    return 2;
  }
  part->second();
  return 0;
}
