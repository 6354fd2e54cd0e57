// One player of the URL engine, as the library drives it.
#ifndef APPS_PLATFORM_CHECK_URL_PLAYER_H_
#define APPS_PLATFORM_CHECK_URL_PLAYER_H_

#include <string>

#include "apps/platform_check/harness.h"
#include "vexa_media_engine.h"

namespace check {

// Calls `vexa_media_init` as the library does, once in the process.
void initEngine();

// The record that brings a player's callbacks to `reports`.
VexaMediaPlayerCallbacks callbacksTo(Reports* reports);

constexpr VexaMediaPlayerTrackType_e kTrackTypes[] = {
    VEXA_MEDIA_PLAYER_TRACK_VIDEO, VEXA_MEDIA_PLAYER_TRACK_AUDIO, VEXA_MEDIA_PLAYER_TRACK_SUBTITLE};

// What goes wrong here ends the rule. Never destroyed by itself: a rule ends with its process.
class UrlPlayer {
 public:
  explicit UrlPlayer(std::function<void(const Report&)> on_report = nullptr);

  VexaMediaPlayerHandle handle() const { return handle_; }
  Reports& reports() { return reports_; }

  void load(const std::string& url);
  std::size_t awaitLoaded();
  void loadWhole(const std::string& url) { load(url), awaitLoaded(); }
  void start();
  void play(const std::string& url) { loadWhole(url), start(); }
  void pause();
  // Returns when the seek is done.
  void seek(double seconds);
  double position();
  double duration();
  // Plays to the end of the media; returns after state 9.
  void playToEnd(const std::string& url);

  // Waits until the reports of transport are `wanted`, and a while for more: states, "done" for
  // seek_done and "error", with a blank between two. State 3 may come at any time and is left out.
  void expectTransport(const std::string& wanted);

 private:
  std::string transport() const;

  Reports& reports_ = *new Reports;  // never destroyed: callbacks may come to the very end
  VexaMediaPlayerHandle handle_ = nullptr;
};

}  // namespace check

#endif  // APPS_PLATFORM_CHECK_URL_PLAYER_H_
