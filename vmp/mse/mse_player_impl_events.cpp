#include <iterator>

#include "log/browser_log.h"
#include "vmp/mse/mse_player_impl.h"

namespace vexa {
namespace {

// By engine state, from 1.
constexpr VexaMediaPlayerPlayState kPlayStates[] = {PLAY_STATE_STOPPED, PLAY_STATE_PLAYING,
                                                    PLAY_STATE_PAUSED};
static_assert(std::size(kPlayStates) == VEXA_MSE_PLAYER_STATE_PAUSED);

}  // namespace

VmpMseImpl::Receiver VmpMseImpl::receiver(void* context, CallSite site) {
  auto* const player = static_cast<VmpMseImpl*>(context);
  IMediaPlayerListener* const listener = player != nullptr ? player->listener_.load() : nullptr;
  if (listener == nullptr) {
    BLOG_INFO_AT(site, context, "NULL point");
  }
  return {player, listener};
}

void VmpMseImpl::NotifyCurrentPlayState(VexaMediaPlayerPlayState state) {
  const VexaMediaPlayerPlayState last = last_state_.load();
  BLOG_SCOPE(this, "enter.", " last:", playStateText(last), "(", last, ")",
             " current:", playStateText(state), "(", state, ")");
  IMediaPlayerListener* const listener = listener_.load();
  if (listener == nullptr || state == last) {
    return;
  }
  listener->onPlayStateChanged(player_id_, state, last);
  last_state_.store(state);
}

void VmpMseImpl::VexaMediaPlayerState_eChangeCb(void* context, VexaMsePlayerState_e state) {
  BLOG_SCOPE(context, "enter.", " state:", state);
  const Receiver to = receiver(context);
  if (to.listener == nullptr) {
    return;
  }
  const VexaMediaPlayerPlayState play_state =
      rowOr(kPlayStates, int64_t{state} - 1, PLAY_STATE_NULL);
  if (play_state == PLAY_STATE_NULL) {
    BLOG_FAILURE(context, "VexaMediaPlayerState_e:", state, " is invalid!");
    return;
  }
  to.player->NotifyCurrentPlayState(play_state);
}

void VmpMseImpl::VmpFirstFrameRenderedCb(void* context) {
  BLOG_SCOPE(context, "enter.");
  const Receiver to = receiver(context);
  if (to.listener == nullptr) {
    return;
  }
  to.listener->onFirstFrameRendered(to.player->player_id_);
}

// Only "enough" is reported; an underrun is not.
void VmpMseImpl::VmpMseBufferStateCb(void* context, VexaMsePlayerBufferState_e state) {
  BLOG_SCOPE(context, "enter.");
  const Receiver to = receiver(context);
  if (to.listener == nullptr) {
    return;
  }
  if (state != VEXA_MSE_PLAYER_BUFFER_ENOUGH) {
    BLOG_FAILURE(context, "state is invalid");
    return;
  }
  BLOG_INFO(context, "report event: VEXA_MEDIA_EVENT_MSEBUFFERENOUGH");
  to.listener->onPlayerEvent(to.player->player_id_, PLAYER_EVENT_BUFFER_ENOUGH, 0, 0, "");
}

void VmpMseImpl::VmpMseEndOfStreamCb(void* context) {
  BLOG_SCOPE(context, "enter.");
  const Receiver to = receiver(context);
  if (to.listener == nullptr) {
    return;
  }
  to.player->NotifyCurrentPlayState(PLAY_STATE_COMPLETED);
  if (IMediaPlayerListener* const listener = to.player->listenerOrNote()) {
    listener->onPlayComplete(to.player->player_id_);
  }
}

[[maybe_unused]] void VmpMseImpl::VmpErrorCb(void* context, VexaMediaError_e error,
                                             VexaMediaSubError_e sub_error) {
  BLOG_SCOPE(context, "enter.", " err:", error, " sp err:", sub_error);
  receiver(context);
}

}  // namespace vexa
