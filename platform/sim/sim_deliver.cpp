#include "platform/sim/sim_guarded_buffer.h"
#include "platform/sim/sim_url_player.h"

namespace sim {
namespace {

std::optional<std::string> copied(const char* value) {
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

const char* pointer(const std::optional<std::string>& value) {
  return value ? value->c_str() : nullptr;
}

// Delivers `callback`, which receives the registered record, and notes `line` before it.
void send(VexaMediaPlayerHandle handle, On on, const std::string& line,
          const std::function<void(const VexaMediaPlayerCallbacks&)>& callback) {
  UrlPlayer* const player = urlPlayers().find(handle);
  if (player == nullptr || !player->registered) {
    return;
  }
  auto delivery = [player, line, callback] {
    if (recording()) {
      note(player->name() + " <- " + line);
    }
    callback(player->callbacks);
  };
  if (on == On::kCaller) {
    player->dispatcher->deliver(delivery);
  } else {
    player->dispatcher->post(delivery);
  }
}

}  // namespace

VexaMediaPlayerCallbacks callbacks(VexaMediaPlayerHandle handle) {
  const UrlPlayer* const player = urlPlayers().find(handle);
  return player != nullptr && player->registered ? player->callbacks : VexaMediaPlayerCallbacks{};
}

bool drain(VexaMediaPlayerHandle handle, std::chrono::milliseconds deadline) {
  UrlPlayer* const player = urlPlayers().find(handle);
  return player == nullptr || player->dispatcher->drain(deadline);
}

std::vector<VexaMediaPlayerHandle> players() {
  const std::vector<UrlPlayer*> living = urlPlayers().living();
  return {living.begin(), living.end()};
}

void deliverState(VexaMediaPlayerHandle player, int state, On on) {
  if (UrlPlayer* const found = urlPlayers().find(player); found != nullptr) {
    found->noteDelivered(state);
  }
  sendState(player, state, on);
}

void deliverError(VexaMediaPlayerHandle player, int error, int sub_error, On on) {
  if (UrlPlayer* const found = urlPlayers().find(player); found != nullptr) {
    found->noteFailed();
  }
  sendError(player, error, sub_error, on);
}

void sendState(VexaMediaPlayerHandle player, int state, On on) {
  send(player, on, text("state(%d)", state), [state](const VexaMediaPlayerCallbacks& to) {
    to.state_changed(to.context, static_cast<VexaMediaPlayerState_e>(state));
  });
}

void deliverMetaData(VexaMediaPlayerHandle player, const VexaMediaPlayerMetaData_t* meta_data,
                     On on) {
  const bool present = meta_data != nullptr;
  const VexaMediaPlayerMetaData_t copy = present ? *meta_data : VexaMediaPlayerMetaData_t{};
  send(player, on, present ? text("meta_data(%d)", copy.type) : "meta_data(null)",
       [copy, present](const VexaMediaPlayerCallbacks& to) {
         const GuardedBuffer record(present ? &copy : nullptr, sizeof(copy));
         to.meta_data(to.context, record.as<VexaMediaPlayerMetaData_t>());
       });
}

void sendError(VexaMediaPlayerHandle player, int error, int sub_error, On on) {
  send(player, on, text("error(%d, %d)", error, sub_error),
       [error, sub_error](const VexaMediaPlayerCallbacks& to) {
         to.error(to.context, static_cast<VexaMediaError_e>(error),
                  static_cast<VexaMediaSubError_e>(sub_error));
       });
}

void deliverRate(VexaMediaPlayerHandle player, double rate, On on) {
  send(player, on, text("rate(%.10g)", rate),
       [rate](const VexaMediaPlayerCallbacks& to) { to.start_rate_changed(to.context, rate); });
}

void deliverSeekDone(VexaMediaPlayerHandle player, On on) {
  send(player, on, "seek_done()",
       [](const VexaMediaPlayerCallbacks& to) { to.seek_done(to.context); });
}

void deliverTrackInfo(VexaMediaPlayerHandle player, int type, On on) {
  send(player, on, text("track_info(%d)", type), [type](const VexaMediaPlayerCallbacks& to) {
    to.track_info_changed(to.context, static_cast<VexaMediaPlayerTrackType_e>(type));
  });
}

void deliverTextCueTrack(VexaMediaPlayerHandle player, const VexaMediaPlayerTextCueTrack_t* track,
                         On on) {
  if (track == nullptr) {
    send(player, on, "text_cue_track(null)",
         [](const VexaMediaPlayerCallbacks& to) { to.add_text_cue_track(to.context, nullptr); });
    return;
  }
  send(player, on, text("text_cue_track(%d)", track->index),
       [record = *track, id = copied(track->id), language = copied(track->language),
        label = copied(track->label), mode = copied(track->mode),
        dispatch = copied(track->dispatch_type)](const VexaMediaPlayerCallbacks& to) {
         const GuardedBuffer texts[] = {GuardedBuffer(pointer(id)),
                                        GuardedBuffer(pointer(language)),
                                        GuardedBuffer(pointer(label)), GuardedBuffer(pointer(mode)),
                                        GuardedBuffer(pointer(dispatch))};
         const VexaMediaPlayerTextCueTrack_t lent = {record.index,  record.kind,   texts[0].as(),
                                                     texts[1].as(), texts[2].as(), texts[3].as(),
                                                     texts[4].as()};
         const GuardedBuffer whole(&lent, sizeof(lent));
         to.add_text_cue_track(to.context, whole.as<VexaMediaPlayerTextCueTrack_t>());
       });
}

void deliverTextCue(VexaMediaPlayerHandle player, const VexaMediaPlayerTextCue_t* cue, On on) {
  if (cue == nullptr) {
    send(player, on, "text_cue(null)",
         [](const VexaMediaPlayerCallbacks& to) { to.add_text_cue(to.context, nullptr); });
    return;
  }
  const bool has_data = cue->data != nullptr;
  const std::string data(has_data ? cue->data : "", has_data ? cue->size : 0);
  send(player, on, text("text_cue(%d)", cue->index),
       [record = *cue, id = copied(cue->id), has_data, data](const VexaMediaPlayerCallbacks& to) {
         const GuardedBuffer id_text(pointer(id));
         const GuardedBuffer payload(has_data ? data.data() : nullptr, data.size());
         const VexaMediaPlayerTextCue_t lent = {record.index, id_text.as(), record.start,
                                                record.end,   payload.as(), record.size};
         const GuardedBuffer whole(&lent, sizeof(lent));
         to.add_text_cue(to.context, whole.as<VexaMediaPlayerTextCue_t>());
       });
}

void deliverRemoveTextCueTrack(VexaMediaPlayerHandle player, int index, On on) {
  send(
      player, on, text("remove_text_cue_track(%d)", index),
      [index](const VexaMediaPlayerCallbacks& to) { to.remove_text_cue_track(to.context, index); });
}

void deliverDrmInitData(VexaMediaPlayerHandle player, int type, const char* data, int size,
                        int request_id, On on) {
  const bool has_data = data != nullptr && size >= 0;
  const std::string bytes(has_data ? data : "", has_data ? static_cast<std::size_t>(size) : 0);
  send(player, on, text("drm_init_data(%d, %d, %d)", type, size, request_id),
       [=](const VexaMediaPlayerCallbacks& to) {
         const GuardedBuffer lent(data != nullptr ? bytes.data() : nullptr, bytes.size());
         to.drm_init_data(to.context, type, lent.as(), size, request_id);
       });
}

}  // namespace sim
