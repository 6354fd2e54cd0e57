#include "interface/media_player.h"

#include "vmp/mse/mse_player_impl.h"
#include "vmp/url/vmp_impl.h"

namespace vexa {

IMediaPlayer* IMediaPlayer::create(int id, VexaLoadType loadType) {
  if (loadType == LOAD_TYPE_URL) {
    return new VmpImpl(loadType);
  }
  return new VmpMseImpl(id);
}

}  // namespace vexa
