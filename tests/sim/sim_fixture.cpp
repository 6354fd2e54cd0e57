#include "tests/sim/sim_fixture.h"

#include <cstring>

VexaMediaPlayerHandle create(Received* received) {
  VexaMediaPlayerHandle player = nullptr;
  EXPECT_EQ(vexa_media_player_create(&player), 0);
  VexaMediaPlayerCallbacks callbacks = {};
  callbacks.context = received;
  callbacks.state_changed = [](void* context, VexaMediaPlayerState_e state) {
    auto* to = static_cast<Received*>(context);
    to->states.push_back(state);
    to->add(std::to_string(state));
    if (state == VEXA_MEDIA_PLAYER_STATE_LOADING && to->on_loading) {
      to->on_loading();
    }
    to->thread = std::this_thread::get_id();
    if (to->engine != nullptr) {
      EXPECT_EQ(vexa_media_player_destroy(to->engine), 0);
    }
  };
  callbacks.seek_done = [](void* context) { static_cast<Received*>(context)->add("done"); };
  callbacks.error = [](void* context, VexaMediaError_e, VexaMediaSubError_e) {
    static_cast<Received*>(context)->add("error");
  };
  callbacks.meta_data = [](void*, VexaMediaPlayerMetaData_t*) {};
  callbacks.track_info_changed = [](void*, VexaMediaPlayerTrackType_e) {};
  EXPECT_EQ(vexa_media_player_register_callback(player, &callbacks), 0);
  memset(&callbacks, 0xFF, sizeof(callbacks));  // the engine has copied it
  return player;
}
