// Browser, host and platform around the library, all writing into one transcript.
#ifndef TESTS_PLAYER_FIXTURE_H_
#define TESTS_PLAYER_FIXTURE_H_

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display_source/display_source_msg.h"
#include "interface/media_player.h"
#include "platform/sim/sim.h"

// A listener that notes every event, as "onSeekComplete(12)". `hook` runs inside an event, after it
// was noted, with the event's name.
class Listener : public vexa::IMediaPlayerListener {
 public:
  std::function<void(const std::string& event)> hook;
  int expected_id = 0;

  void onLoaded(int id) override;
  void onFirstFrameRendered(int id) override;
  void onPlayStateChanged(int id, vexa::VexaMediaPlayerPlayState state,
                          vexa::VexaMediaPlayerPlayState last) override;
  void onPlayComplete(int id) override;
  void onSeekComplete(int id, double seconds) override;
  void onPlayerEvent(int id, int code, int param1, int param2, const std::string& text) override;
  void onError(int id, int error, int flag, int reserved) override;
  void onVideoSizeChanged(int id, unsigned int width, unsigned int height) override;
  void onDurationChanged(int id, double seconds) override;
  void onDrmInitData(int id, int type, const std::string& data, int reserved) override;

 private:
  void record(int id, const char* event, const std::string& arguments);
};

// A process at its first moment (but for the engine's set-up), with the media log at level 3 going
// into the transcript. Its end demands that nobody broke the platform contract.
//
// Beside the lines of the simulated platform, the transcript has
//   2 P.seek: seconds: 12.000000     a media log line: level, object if any, function, message
//   host VOD                         a switch of the display source
//   onSeekComplete(12)               a listener event
// and addresses read P for the player, E for its engine handle, L for the listener.
class PlayerFixture {
 public:
  PlayerFixture();
  ~PlayerFixture();
  PlayerFixture(const PlayerFixture&) = delete;
  PlayerFixture& operator=(const PlayerFixture&) = delete;

  // Makes the player and gives it the listener; forgets what that wrote.
  vexa::IMediaPlayer& withPlayer();

  // Creates another player, as it comes.
  static std::unique_ptr<vexa::IMediaPlayer> create();

  VexaMediaPlayerHandle engine() const;

  // The transcript so far, a line each, without "read" lines; empties it.
  std::string take();
  // The same, only the lines that begin with one of `beginnings`.
  std::string take(const std::vector<std::string>& beginnings);

  // Runs `act` and returns its transcript and "= result".
  std::string run(const std::function<int()>& act);

  // Shows `address` as `name` in what is taken from now on.
  void call(const void* address, const std::string& name);

  Listener listener;
  std::unique_ptr<vexa::IMediaPlayer> player;
  static VEXA_ERR host_answer;             // of the display host
  static std::function<void()> host_hook;  // runs inside its switch, after it was noted

 private:
  std::vector<std::pair<std::string, std::string>> names_;
};

// Runs `body` in a child process, whose failures are the caller's: for what happens once in a
// process, and for what may end one.
void inChild(const std::function<void()>& body);

// A row of a table of operations: what is set up, what is done, and the transcript it leaves.
struct Row {
  const char* name;
  std::function<void(PlayerFixture&)> stage;
  std::function<int(vexa::IMediaPlayer&)> act;
  const char* expected;
};

// Runs each row in a fixture of its own, with a player.
void runRows(const std::vector<Row>& rows);

#endif  // TESTS_PLAYER_FIXTURE_H_
