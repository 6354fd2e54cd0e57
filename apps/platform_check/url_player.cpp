#include "apps/platform_check/url_player.h"

namespace check {
namespace {

Reports& to(void* context) { return *static_cast<Reports*>(context); }

void onMetaData(void* context, VexaMediaPlayerMetaData_t* data) {
  if (data->type == VEXA_MEDIA_PLAYER_META_DATA_DURATION) {
    to(context).add(Kind::kDuration, 0, data->duration);
  } else {
    to(context).add(Kind::kSize, data->width, data->height);
  }
}

}  // namespace

void initEngine() {
  static const bool done = [] {
    VexaMediaInitParam param = {nullptr, 0, 0, 0, "/tmp/output.log", 4, 2};
    return vexa_media_init(&param) == 0;
  }();
  expect(done, "vexa_media_init failed");
}

VexaMediaPlayerCallbacks callbacksTo(Reports* reports) {
  VexaMediaPlayerCallbacks callbacks = {};
  callbacks.context = reports;
  callbacks.state_changed = [](void* c, VexaMediaPlayerState_e s) { to(c).add(Kind::kState, s); };
  callbacks.meta_data = onMetaData;
  callbacks.error = [](void* c, VexaMediaError_e error, VexaMediaSubError_e) {
    to(c).add(Kind::kError, error);
  };
  callbacks.start_rate_changed = [](void* c, double rate) { to(c).add(Kind::kRate, 0, rate); };
  callbacks.seek_done = [](void* c) { to(c).add(Kind::kSeekDone); };
  callbacks.track_info_changed = [](void* c, VexaMediaPlayerTrackType_e type) {
    to(c).add(Kind::kTracks, type);
  };
  callbacks.add_text_cue_track = [](void* c, VexaMediaPlayerTextCueTrack_t* track) {
    to(c).add(Kind::kCue, track->index);
  };
  callbacks.add_text_cue = [](void* c, VexaMediaPlayerTextCue_t* cue) {
    to(c).add(Kind::kCue, cue->index);
  };
  callbacks.remove_text_cue_track = [](void* c, int index) { to(c).add(Kind::kCue, index); };
  callbacks.drm_init_data = [](void* c, int, const char*, int size, int) {
    to(c).add(Kind::kInitData, size);
  };
  return callbacks;
}

UrlPlayer::UrlPlayer(std::function<void(const Report&)> on_report) {
  initEngine();
  reports_.on_report = std::move(on_report);
  expect(vexa_media_player_create(&handle_) == 0 && handle_ != nullptr, "no player was created");
  const VexaMediaPlayerCallbacks callbacks = callbacksTo(&reports_);
  expect(vexa_media_player_register_callback(handle_, &callbacks) == 0,
         "register_callback was refused");
}

void UrlPlayer::load(const std::string& url) {
  expect(vexa_media_player_load(handle_, url.c_str()) == 0, "load was refused");
}

std::size_t UrlPlayer::awaitLoaded() {
  return reports_.await("state 4", Kind::kState, VEXA_MEDIA_PLAYER_STATE_LOADED);
}

void UrlPlayer::start() {
  const std::size_t before = reports_.count(Kind::kState, VEXA_MEDIA_PLAYER_STATE_PLAYING);
  expect(vexa_media_player_start(handle_) == 0, "start was refused");
  reports_.await("state 5", Kind::kState, VEXA_MEDIA_PLAYER_STATE_PLAYING, before + 1);
}

void UrlPlayer::pause() {
  const std::size_t before = reports_.count(Kind::kState, VEXA_MEDIA_PLAYER_STATE_PAUSED);
  expect(vexa_media_player_pause(handle_) == 0, "pause was refused");
  reports_.await("state 6", Kind::kState, VEXA_MEDIA_PLAYER_STATE_PAUSED, before + 1);
}

void UrlPlayer::seek(double seconds) {
  const std::size_t before = reports_.count(Kind::kSeekDone);
  expect(vexa_media_player_seek(handle_, seconds * 1000) == 0, "seek was refused");
  reports_.await("seek_done", Kind::kSeekDone, kAnyValue, before + 1);
}

double UrlPlayer::position() {
  double seconds = -1;
  expect(vexa_media_player_get_position(handle_, &seconds) == 0, "get_position failed");
  return seconds;
}

double UrlPlayer::duration() {
  double seconds = -1;
  expect(vexa_media_player_get_duration(handle_, &seconds) == 0, "get_duration failed");
  return seconds;
}

void UrlPlayer::playToEnd(const std::string& url) {
  play(url);
  seek(duration() - 0.5);
  reports_.await("state 9", Kind::kState, VEXA_MEDIA_PLAYER_STATE_FINISHED);
}

std::string UrlPlayer::transport() const {
  std::string text;
  for (const Report& report : reports_.all()) {
    std::string word;
    if (report.kind == Kind::kState && report.value != VEXA_MEDIA_PLAYER_STATE_BUFFERING) {
      word = std::to_string(report.value);
    } else if (report.kind == Kind::kSeekDone) {
      word = "done";
    } else if (report.kind == Kind::kError) {
      word = "error";
    }
    text += (text.empty() || word.empty() ? "" : " ") + word;
  }
  return text;
}

void UrlPlayer::expectTransport(const std::string& wanted) {
  for (const Time begin = now(); transport() != wanted && secondsSince(begin) < 5;) {
    elapse(milliseconds(5));
  }
  elapse(kQuiet);
  const std::string came = transport();
  expect(came == wanted, "expected the reports %s, and %s came", wanted.c_str(), came.c_str());
}

}  // namespace check
