// Who feeds the television's video path: the broadcast tuner (DTV) or a player of this library
// (VOD).
#ifndef DISPLAY_SOURCE_DISPLAY_SOURCE_MSG_H_
#define DISPLAY_SOURCE_DISPLAY_SOURCE_MSG_H_

#include <cstdint>
#include <map>

// A source of the video path.
enum vexaDisplayerSource : int32_t {
  DTV = 0,  // broadcast; the state at start
  VOD = 1,  // a player of this library
};

// The host's result of a switch: 0 done, anything else failed.
typedef int32_t VEXA_ERR;

// Remembers the current source and which URL players have played, and asks the host, through one
// registered callback, to switch the path. MSE players take no part.
//
// The path goes to VOD when a player plays, or loads a URL that the configuration forces, and back
// to DTV when the last player that has played is stopped or destroyed. A refused switch changes
// nothing, so that the next request tries again.
//
// Thread: one at a time, the host's player thread; there is no lock.
// Results: 0 success, -1 failure. Notes go to standard output.
class __attribute__((visibility("default"))) VexaDisplaySourceMsg {
 public:
  // The one arbiter of the process, made by the first call and never deleted.
  static VexaDisplaySourceMsg* getInstance();

  // Names the host's switch, which returns 0 when the path is switched. Replaces an earlier one;
  // null disables switching. Called on the thread that caused the switch.
  void registerChangeDisplaySourceCallback(VEXA_ERR (*callback)(vexaDisplayerSource));

  // Asks the host for `source` unless it is current. -1: no callback, or the host refused.
  int changeDisplaySource(vexaDisplayerSource source);

  int changeDisplaySourceTo_VOD();

  // Does nothing, successfully, while a player is in the table.
  int changeDisplaySourceTo_DTV();

  // The host's stronger request: overrides players that have loaded, but not one that plays (-1).
  int VBchangeDisplaySourceTo_DTV();

  // Always 0.
  int getCurrentSource(int& source);

  // Enters a player as loaded; one that is already there keeps its state. -1 for null.
  int playerhasload(void* player);

  // Marks a player as playing; does nothing for one that is not in the table. -1 for null.
  int playerhasplay(void* player);

  // Forgets a player. -1 for null.
  int removePlayer(void* player);

 private:
  VexaDisplaySourceMsg() = default;

  static VexaDisplaySourceMsg* displaySourceMsg_instance;

  VEXA_ERR (*change_callback_)(vexaDisplayerSource) = nullptr;
  int32_t current_source_ = DTV;
  std::map<void*, int32_t> players_;
};

#endif  // DISPLAY_SOURCE_DISPLAY_SOURCE_MSG_H_
