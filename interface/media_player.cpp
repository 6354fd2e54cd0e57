#include "interface/media_player.h"

#include <cstdlib>

#include "vmp/vmp_impl.h"

namespace vexa {

IMediaPlayer* IMediaPlayer::create(int /*id*/, VexaLoadType loadType) {
  if (loadType == LOAD_TYPE_URL) {
    return new VmpImpl(LOAD_TYPE_URL);
  }
  abort();
}

}  // namespace vexa
