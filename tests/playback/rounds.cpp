// Lifetimes on the real engine: many rounds, several players, and ends at awkward moments.
//
//   rounds CASE CLIP [COUNT]     exit status 0 when the case holds
#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include "display_source/display_source_msg.h"
#include "interface/media_player.h"

namespace {

using vexa::IMediaPlayer;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kPatience{15};

// The address sanitizer has a heap of its own, which grows by design; it tells leaks itself.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kOwnHeap = true;
#else
constexpr bool kOwnHeap = false;
#endif

[[noreturn]] void fail(const std::string& text) {
  std::fprintf(stderr, "rounds: %s\n", text.c_str());
  std::_Exit(1);  // the engine's threads may be anywhere
}

void check(bool good, const std::string& text) {
  if (!good) {
    fail(text);
  }
}

// A player with its listener; counts what the engine tells and lets the test wait for it.
class Player final : private vexa::IMediaPlayerListener {
 public:
  Player() : player_(IMediaPlayer::create(0, vexa::LOAD_TYPE_URL)), id_(player_->getPlayerId()) {
    player_->setPlayerListener(this);
    player_->setVideoWindow({0, 0, 1280, 720}, false);
  }
  ~Player() override {
    player_->destroy(false);
    delete player_;
  }

  IMediaPlayer* operator->() const { return player_; }

  // Destroys the player on the engine's thread, from inside the event that tells `state`.
  void destroyInside(int state) {
    const std::lock_guard<std::mutex> lock(mutex_);
    fatal_state_ = state;
  }
  void awaitDestroyed() {
    await([&] { return destroyed_; }, "destruction inside an event");
  }

  void awaitState(int state) {
    await([&] { return last_state_ == state; }, "state " + std::to_string(state));
  }
  void awaitFrame() {
    await([&] { return frames_ > 0; }, "first frame");
  }
  void awaitLoaded() {
    await([&] { return loaded_ > 0; }, "loaded");
  }
  void awaitSeeks(int count) {
    await([&] { return seeks_ >= count; }, "seek " + std::to_string(count));
  }
  int events() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

 private:
  template <typename Condition>
  void await(Condition condition, const std::string& what) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, kPatience, [&] { return condition() || error_ >= 0; });
    check(condition(), "no " + what + ", error " + std::to_string(error_));
  }

  template <typename Change>
  void note(int id, Change change) {
    const std::lock_guard<std::mutex> lock(mutex_);
    check(id == id_, "an event of another player");
    ++events_;
    change();
    changed_.notify_all();
  }

  void onLoaded(int id) override {
    note(id, [&] { ++loaded_; });
  }
  void onFirstFrameRendered(int id) override {
    note(id, [&] { ++frames_; });
  }
  void onPlayStateChanged(int id, vexa::VexaMediaPlayerPlayState state,
                          vexa::VexaMediaPlayerPlayState /*last*/) override {
    bool fatal = false;
    note(id, [&] {
      last_state_ = state;
      fatal = state == fatal_state_;
    });
    if (!fatal) {
      return;
    }
    player_->destroy(false);
    note(id, [&] { destroyed_ = true; });
  }
  void onPlayComplete(int id) override {
    note(id, [] {});
  }
  void onSeekComplete(int id, double /*seconds*/) override {
    note(id, [&] { ++seeks_; });
  }
  void onPlayerEvent(int id, int /*code*/, int /*param1*/, int /*param2*/,
                     const std::string& /*text*/) override {
    note(id, [] {});
  }
  void onError(int id, int error, int /*flag*/, int /*reserved*/) override {
    note(id, [&] { error_ = error; });
  }
  void onVideoSizeChanged(int id, unsigned int /*width*/, unsigned int /*height*/) override {
    note(id, [] {});
  }
  void onDurationChanged(int id, double /*seconds*/) override {
    note(id, [] {});
  }
  void onDrmInitData(int id, int /*type*/, const std::string& /*data*/, int /*reserved*/) override {
    note(id, [] {});
  }

  IMediaPlayer* const player_;
  const int id_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int fatal_state_ = -1;
  bool destroyed_ = false;
  int last_state_ = 0;
  int loaded_ = 0;
  int frames_ = 0;
  int seeks_ = 0;
  int events_ = 0;
  int error_ = -1;
};

int countEntries(const char* folder) {
  DIR* const directory = opendir(folder);
  int count = 0;
  while (readdir(directory) != nullptr) {
    ++count;
  }
  closedir(directory);
  return count;
}

struct Footprint {
  int threads = countEntries("/proc/self/task");
  int descriptors = countEntries("/proc/self/fd");
  long heap_kb = heapKb();
  long resident_kb = residentKb();

  // What is allocated and not freed.
  static long heapKb() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
  }

  static long residentKb() {
    std::ifstream file("/proc/self/statm");
    long pages = 0;
    file >> pages >> pages;
    return pages * (sysconf(_SC_PAGESIZE) / 1024);
  }
};

// Threads of a pool end a moment after their last work.
Footprint settled(const Footprint& wanted) {
  const Clock::time_point deadline = Clock::now() + kPatience;
  Footprint now;
  while (now.threads > wanted.threads && Clock::now() < deadline) {
    usleep(20'000);
    now = Footprint();
  }
  return now;
}

void playOnce(const char* clip) {
  Player player;
  check(player->load(clip) == 0, "load refused");
  player.awaitLoaded();
  check(player->play() == 0, "play refused");
  player.awaitFrame();
}

void rounds(const char* clip, int count) {
  constexpr int kWarmUp = 20;
  // GStreamer 1.22.0 loses an element of its decodebin3 a round, measured with its own calls alone:
  // 1.3 kB for a clip without sound, 7.5 kB with. Twice that is found as ours. Resident memory
  // breathes by several MB, with the stacks that the C library keeps for instance.
  const long allowed_heap_kb = 15L * count;
  constexpr long kAllowedResidentKb = 16384;
  mallopt(M_ARENA_MAX, 1);  // the figures of the heap cover one arena
  for (int i = 0; i < kWarmUp; ++i) {
    playOnce(clip);
  }
  const Footprint before = settled({1, 0, 0, 0});
  for (int i = kWarmUp; i < count; ++i) {
    playOnce(clip);
  }
  const Footprint after = settled(before);
  std::fprintf(
      stderr,
      "threads %d -> %d, descriptors %d -> %d, heap %ld -> %ld kB, resident %ld -> %ld kB\n",
      before.threads, after.threads, before.descriptors, after.descriptors, before.heap_kb,
      after.heap_kb, before.resident_kb, after.resident_kb);
  check(after.threads <= before.threads, "threads were left behind");
  check(after.descriptors <= before.descriptors, "descriptors were left behind");
  if (kOwnHeap) {
    return;
  }
  check(after.heap_kb - before.heap_kb < allowed_heap_kb, "the heap grows");
  check(after.resident_kb - before.resident_kb < kAllowedResidentKb, "resident memory grows");
}

void four(const char* clip, int /*count*/) {
  Player players[4];
  for (Player& player : players) {
    check(player->load(clip) == 0, "load refused");
  }
  for (Player& player : players) {
    player.awaitLoaded();
  }
  for (Player& player : players) {
    check(player->play() == 0, "play refused");
  }
  for (Player& player : players) {
    player.awaitFrame();
  }
  double first[4];
  for (int i = 0; i < 4; ++i) {
    check(players[i]->getCurrentPosition(&first[i]) == 0, "no position");
  }
  usleep(1'500'000);
  for (int i = 0; i < 4; ++i) {
    double now = 0;
    check(players[i]->getCurrentPosition(&now) == 0 && now - first[i] > 1, "a player stands still");
  }
}

// A player's end at each of these moments must return and must silence the engine.
void ends(const char* clip, int /*count*/) {
  const auto end = [](Player& player) {
    check(player->destroy(false) == 0, "destroy");
    const int events = player.events();
    usleep(100'000);
    check(player.events() == events, "an event after destroy");
    check(player->load("x") == -1, "still alive");
  };
  for (const int state : {vexa::PLAY_STATE_LOADING, vexa::PLAY_STATE_LOADED,
                          vexa::PLAY_STATE_PLAYING, vexa::PLAY_STATE_STOPPED}) {
    Player player;
    player.destroyInside(state);
    player->load(clip);
    player->play();
    if (state == vexa::PLAY_STATE_STOPPED) {
      player.awaitFrame();
      player->stop(false);
    }
    player.awaitDestroyed();
    usleep(20'000);  // the callback that reported the state may report more
    end(player);
  }
  for (const int microseconds : {0, 1'000, 5'000, 20'000}) {
    Player player;
    player->load(clip);
    usleep(static_cast<useconds_t>(microseconds));
    end(player);
  }
  Player player;
  player->load(clip);
  player->play();
  player.awaitFrame();
  player->seek(3);
  end(player);
}

// While paused nothing moves, so a position says exactly where a seek has landed.
void seeks(const char* clip, int /*count*/) {
  constexpr double kFrame = 0.04;
  Player player;
  player->load(clip);
  player.awaitLoaded();
  int seeks = 0;
  for (const double target : {3.0, 0.52, 4.96, 2.04, 0.0}) {
    check(player->seek(target) == 0, "seek refused");
    player.awaitSeeks(++seeks);
    double position = -1;
    const Clock::time_point deadline = Clock::now() + kPatience;
    // The flag that holds back the position falls just after the event.
    do {
      check(player->getCurrentPosition(&position) == 0, "no position");
    } while (std::abs(position - target) > kFrame && Clock::now() < deadline);
    check(std::abs(position - target) <= kFrame, "landed at " + std::to_string(position));
  }
  usleep(300'000);
  double position = -1;
  check(player->getCurrentPosition(&position) == 0 && position < kFrame, "a paused player moves");
}

void reload(const char* clip, int /*count*/) {
  Player player;
  for (int i = 0; i < 3; ++i) {
    check(player->load(clip) == 0, "load refused");
    player.awaitState(vexa::PLAY_STATE_LOADED);
    check(player->play() == 0, "play refused");
    player.awaitState(vexa::PLAY_STATE_PLAYING);
    check(player->pause() == 0, "pause refused");
    player.awaitState(vexa::PLAY_STATE_PAUSED);
    vexa::VexaAudioTrackInfo info;
    check(player->selectTrack(vexa::TRACK_TYPE_AUDIO, 1) == 0, "track refused");
    const Clock::time_point deadline = Clock::now() + kPatience;
    while (player->getTrackByIndex(vexa::TRACK_TYPE_AUDIO, 1, &info) != 0 || !info.selected) {
      check(Clock::now() < deadline, "the selected track is not in use");
      usleep(5'000);
    }
    check(player->stop(false) == 0, "stop refused");
    player.awaitState(vexa::PLAY_STATE_STOPPED);
  }
}

struct Case {
  const char* name;
  void (*run)(const char* clip, int count);
};
constexpr Case kCases[] = {
    {"rounds", rounds}, {"four", four}, {"ends", ends}, {"seeks", seeks}, {"reload", reload}};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fail("usage: rounds CASE CLIP [COUNT]");
  }
  VexaDisplaySourceMsg::getInstance()->registerChangeDisplaySourceCallback(
      [](vexaDisplayerSource) -> VEXA_ERR { return 0; });
  for (const Case& row : kCases) {
    if (std::strcmp(row.name, argv[1]) != 0) {
      continue;
    }
    row.run(argv[2], argc > 3 ? std::atoi(argv[3]) : 0);
    return 0;
  }
  fail(std::string("no case ") + argv[1]);
}
