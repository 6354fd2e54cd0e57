#include "display_source/display_source_msg.h"

#include <cstdio>

namespace {

constexpr int kOk = 0;
constexpr int kFailed = -1;

// What the table knows of a player.
constexpr int32_t kPlayerLoaded = 0;
constexpr int32_t kPlayerPlaying = 1;

}  // namespace

VexaDisplaySourceMsg* VexaDisplaySourceMsg::displaySourceMsg_instance = nullptr;

VexaDisplaySourceMsg* VexaDisplaySourceMsg::getInstance() {
  if (displaySourceMsg_instance == nullptr) {
    displaySourceMsg_instance = new VexaDisplaySourceMsg();
  }
  return displaySourceMsg_instance;
}

void VexaDisplaySourceMsg::registerChangeDisplaySourceCallback(
    VEXA_ERR (*callback)(vexaDisplayerSource)) {
  change_callback_ = callback;
}

int VexaDisplaySourceMsg::changeDisplaySource(vexaDisplayerSource source) {
  if (source == current_source_) {
    // The text has no line end; readers of the console know it that way.
    printf("changeDisplaySource source %d not change", source);
    return kOk;
  }
  if (change_callback_ == nullptr) {
    printf("#######func:%s no changeDisplaySourceCallback######\n", __func__);
    return kFailed;
  }
  printf("VexaDisplaySourceMsg::changeDisplaySource to %s\r\n", source != DTV ? "VOD" : "DTV");
  if (change_callback_(source) != 0) {
    printf("#######func:%s change display source to :%d failed######\n", __func__, source);
    return kFailed;
  }
  current_source_ = source;
  return kOk;
}

int VexaDisplaySourceMsg::changeDisplaySourceTo_VOD() {
  return current_source_ == VOD ? kOk : changeDisplaySource(VOD);
}

int VexaDisplaySourceMsg::changeDisplaySourceTo_DTV() {
  if (current_source_ == DTV || !players_.empty()) {
    return kOk;
  }
  return changeDisplaySource(DTV);
}

int VexaDisplaySourceMsg::VBchangeDisplaySourceTo_DTV() {
  for (const auto& [player, state] : players_) {
    if (state == kPlayerPlaying) {
      return kFailed;
    }
  }
  return changeDisplaySource(DTV);
}

int VexaDisplaySourceMsg::getCurrentSource(int& source) {
  source = current_source_;
  return kOk;
}

int VexaDisplaySourceMsg::playerhasload(void* player) {
  if (player == nullptr) {
    return kFailed;
  }
  players_.emplace(player, kPlayerLoaded);
  return kOk;
}

int VexaDisplaySourceMsg::playerhasplay(void* player) {
  if (player == nullptr) {
    return kFailed;
  }
  const auto entry = players_.find(player);
  if (entry != players_.end()) {
    entry->second = kPlayerPlaying;
  }
  return kOk;
}

int VexaDisplaySourceMsg::removePlayer(void* player) {
  if (player == nullptr) {
    return kFailed;
  }
  players_.erase(player);
  return kOk;
}
