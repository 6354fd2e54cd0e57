// The MSE engine of a platform that does not play yet. A box without one leaves it like this.
//
// Order: create, destroy, register_callback; the params and append_frame, which copies and never
// waits; start and the first frame; stop and seek, which drop the queue; the end; enough; the rest.
#include "vexa_mse_engine.h"

namespace {
constexpr int kRefused = -1;
}  // namespace

extern "C" {

int vexa_mse_player_create(VexaMsePlayerHandle* /*player*/) { return kRefused; }

int vexa_mse_player_destroy(VexaMsePlayerHandle /*player*/) { return kRefused; }

int vexa_mse_player_register_callback(VexaMsePlayerHandle /*player*/,
                                      const VexaMsePlayerCallbacks* /*callbacks*/) {
  return kRefused;
}

int vexa_mse_player_start(VexaMsePlayerHandle /*player*/) { return kRefused; }

int vexa_mse_player_pause(VexaMsePlayerHandle /*player*/) { return kRefused; }

int vexa_mse_player_stop(VexaMsePlayerHandle /*player*/) { return kRefused; }

int vexa_mse_player_seek(VexaMsePlayerHandle /*player*/, uint64_t /*milliseconds*/) {
  return kRefused;
}

int vexa_mse_player_set_volume(VexaMsePlayerHandle /*player*/, int /*volume*/) { return kRefused; }

int vexa_mse_player_get_position(VexaMsePlayerHandle /*player*/, double* /*seconds*/) {
  return kRefused;
}

int vexa_mse_player_set_audio_param(VexaMsePlayerHandle /*player*/, int /*codec*/, int /*freq*/,
                                    int /*channels*/) {
  return kRefused;
}

int vexa_mse_player_set_video_param(VexaMsePlayerHandle /*player*/, int /*codec*/, int /*width*/,
                                    int /*height*/) {
  return kRefused;
}

int vexa_mse_player_append_frame(VexaMsePlayerHandle /*player*/, const VexaMseFrame* /*frame*/) {
  return kRefused;
}

int vexa_mse_player_set_end_of_stream(VexaMsePlayerHandle /*player*/) { return kRefused; }

int vexa_mse_player_set_video_rect(VexaMsePlayerHandle /*player*/, const VexaRect* /*rect*/) {
  return kRefused;
}

}  // extern "C"
