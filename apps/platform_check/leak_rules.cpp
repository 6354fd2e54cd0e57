// What loads and players leave in the process when they have ended.
#include <filesystem>
#include <iterator>

#include "apps/platform_check/implementations.h"
#include "apps/platform_check/mse_client.h"
#include "apps/platform_check/url_player.h"

namespace check {
namespace {

struct Held {
  long threads;
  long files;
};

long entriesOf(const char* folder) {
  return std::distance(std::filesystem::directory_iterator(folder),
                       std::filesystem::directory_iterator());
}

Held held() { return {entriesOf("/proc/self/task"), entriesOf("/proc/self/fd")}; }

// What is made once for the process, a pool of threads for instance, comes with the first rounds.
void expectNothingLeft(const std::function<void()>& round) {
  constexpr int kFirstRounds = 2;
  constexpr int kRounds = 5;
  for (int i = 0; i < kFirstRounds; ++i) {
    round();
  }
  elapse(kQuiet);
  const Held before = held();
  for (int i = 0; i < kRounds; ++i) {
    round();
  }
  for (const Time begin = now(); true; elapse(milliseconds(20))) {
    const Held after = held();
    const long threads = after.threads - before.threads;
    const long files = after.files - before.files;
    if (threads < kRounds && files < kRounds) {
      return;
    }
    expect(secondsSince(begin) < 3, "%d players have left %ld threads and %ld open files", kRounds,
           threads, files);
  }
}

void urlLeak(const Options& options) {
  expectNothingLeft([&options] {
    auto& player = *new UrlPlayer;
    player.play(options.media);
    vexa_media_player_stop(player.handle());
    player.load(options.media);
    player.reports().await("state 4 of the second load", Kind::kState,
                           VEXA_MEDIA_PLAYER_STATE_LOADED, 2);
    expect(vexa_media_player_destroy(player.handle()) == 0, "destroy failed");
  });
}

void mseLeak(const Options& options) {
  expectNothingLeft([&options] {
    auto& player = *new MsePlayer(options);
    player.play();
    player.reports().await("first_frame_rendered", Kind::kFirstFrame);
    expect(vexa_mse_player_destroy(player.handle()) == 0, "destroy failed");
  });
}

}  // namespace

std::vector<Implementation> leakRules() {
  return {{"leak", urlLeak, Needs::kMedia}, {"mse-leak", mseLeak, Needs::kFrames}};
}

}  // namespace check
