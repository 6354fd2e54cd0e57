#include "tests/explore/url_world.h"

#include "display_source/display_source_msg.h"
#include "interface/drm_agent.h"
#include "vmp/url/aspect_ratio.h"

namespace explore {
namespace {

using vexa::IMediaPlayer;

constexpr double kEnginePosition = 3;
constexpr double kElsewhere = 33;

}  // namespace

// The agent is asked by each load; its worker stays for the whole process.
void UrlWorld::prepare() { vexa::IVmpDrmAgent::GetInstance(); }

UrlWorld::UrlWorld() {
  sim::setPosition(kEnginePosition);
  sim::setDuration(60);
  sim::setBuffered(0, 9);
  VexaMediaPlayerTrackInfo_t track = {};
  track.pixel_aspect_ratio = 1;
  track.width = 720;
  track.height = 576;
  sim::setTracks(VEXA_MEDIA_PLAYER_TRACK_VIDEO, {track});
  sim::setTracks(VEXA_MEDIA_PLAYER_TRACK_AUDIO, {track, track});
  player.reset(IMediaPlayer::create(7, vexa::LOAD_TYPE_URL));
  player->setPlayerListener(&events);
  engine = sim::players().at(0);
}

// The last rectangle that the engine has accepted fits the last window and the last size.
void UrlWorld::demandFittingRectangle() {
  std::string last;
  const std::string call = "p1.set_video_rect(";
  for (const std::string& line : sim::transcript()) {
    if (line.rfind(call, 0) == 0 && line.find("failed") == std::string::npos) {
      last = line.substr(call.size());
    }
  }
  if (last.empty() || blanks) {
    return;
  }
  VexaRect window = {};
  player->getVideoWindow(&window);
  unsigned int width = vexa::kUnknownSize;
  unsigned int height = vexa::kUnknownSize;
  player->getVideoSize(&width, &height);
  const VexaRect fit = vexa::fitVideoWindow(window, width, height).rect;
  const std::string wanted = text("%d,%d %dx%d)", fit.x, fit.y, fit.w, fit.h);
  const bool selected =
      selects && last == text("%d,%d %dx%d)", window.x, window.y, window.w, window.h);
  demand(last == wanted || selected, "rectangle",
         "the last one sent is " + last + ", not " + wanted);
}

std::string UrlWorld::observe() {
  std::string state = changes_listener ? "" : events.take();
  int source = DTV;
  VexaDisplaySourceMsg::getInstance()->getCurrentSource(source);
  demand((source == VOD) == shows, "display", source == VOD ? "it is on VOD" : "it is on DTV");
  if (player == nullptr) {
    return state;
  }
  if (!sim::players().empty()) {
    demandFittingRectangle();
  }
  // Wherever the last seek went, the position is the engine's again once that has ended.
  double of_engine = kEnginePosition;
  if (automatic) {
    sim::setPosition(kElsewhere);
  }
  double position = -1;
  const int result = player->getCurrentPosition(&position);
  if (automatic && !gives_up && !sim::players().empty() &&
      vexa_media_player_get_position(engine, &of_engine) == 0) {
    demand(position == of_engine, "position",
           text("it stands at %.10g, the engine is at %.10g", position, of_engine));
  }
  state += text("position %d %.10g\n", result, position);
  unsigned int width = 0;
  unsigned int height = 0;
  player->getVideoSize(&width, &height);
  VexaRect window = {};
  player->getVideoWindow(&window);
  state += text("size %u %u window %d %d %d %d\n", width, height, window.x, window.y, window.w,
                window.h);
  // The play state that the player holds shows in its next report, so do the duration and whether
  // a first frame was reported.
  events.over = false;
  player->setPlayerListener(&events);
  events.hook = nullptr;
  events.take();
  sim::deliverState(engine, VEXA_MEDIA_PLAYER_STATE_SEEKING);
  sim::deliverState(engine, VEXA_MEDIA_PLAYER_STATE_PLAYING);
  state += "then " + events.take();
  player.reset();
  return state;
}

// --- Operations ---

UrlStep operation(const std::string& name, std::function<int(IMediaPlayer&)> act) {
  return {name, [act](UrlWorld& world) {
            return world.player != nullptr ? std::to_string(act(*world.player)) : "";
          }};
}

UrlStep seekTo(double seconds) {
  return operation(text("seek(%g)", seconds),
                   [seconds](IMediaPlayer& player) { return player.seek(seconds); });
}

UrlStep windowAt(VexaRect rect) {
  return operation(text("setVideoWindow(%d,%d,%d,%d)", rect.x, rect.y, rect.w, rect.h),
                   [rect](IMediaPlayer& player) { return player.setVideoWindow(rect, false); });
}

UrlStep destroyIt() {
  return {"destroy", [](UrlWorld& world) {
            if (world.player != nullptr) {
              world.player->destroy(false);
              world.events.over = true;
              world.shows = false;
            }
            return std::string();
          }};
}

UrlStep deleteIt() {
  return {"delete", [](UrlWorld& world) {
            world.player.reset();
            world.events.over = true;
            world.shows = false;
            return std::string();
          }};
}

UrlStep listenTo(const std::string& name, EventList UrlWorld::*list) {
  return {"setPlayerListener(" + name + ")", [list](UrlWorld& world) {
            world.changes_listener = true;
            world.gives_up = world.gives_up || list == nullptr;
            if (world.player != nullptr) {
              world.player->setPlayerListener(list != nullptr ? &(world.*list) : nullptr);
            }
            return std::string();
          }};
}

UrlStep loadIt() {
  return {"load", [](UrlWorld& world) {
            world.gives_up = true;
            return world.player != nullptr ? std::to_string(world.player->load("http://a/b"))
                                           : std::string();
          }};
}

UrlStep pauseIt() {
  return operation("pause", [](IMediaPlayer& p) { return p.pause(); });
}

UrlStep playIt() {
  return {"play", [](UrlWorld& world) {
            if (world.player == nullptr || world.events.over) {
              return std::string();  // whoever plays after the end keeps the display
            }
            world.shows = true;
            return std::to_string(world.player->play());
          }};
}

UrlStep stopIt() {
  return {"stop", [](UrlWorld& world) {
            if (world.player == nullptr) {
              return std::string();
            }
            world.shows = false;
            world.gives_up = true;
            return std::to_string(world.player->stop(false));
          }};
}

UrlStep readPosition() {
  return {"getCurrentPosition", [](UrlWorld& world) {
            double seconds = -1;
            const int result =
                world.player != nullptr ? world.player->getCurrentPosition(&seconds) : 0;
            return text("%d %.10g", result, seconds);
          }};
}

UrlStep readWindow() {
  return {"getVideoWindow", [](UrlWorld& world) {
            VexaRect r = {};
            return world.player == nullptr
                       ? ""
                       : text("%d %d %d %d %d", world.player->getVideoWindow(&r), r.x, r.y, r.w,
                              r.h);
          }};
}

UrlStep readSize() {
  return {"getVideoSize", [](UrlWorld& world) {
            unsigned int width = 0;
            unsigned int height = 0;
            const int result =
                world.player != nullptr ? world.player->getVideoSize(&width, &height) : 0;
            return text("%d %u %u", result, width, height);
          }};
}

// Those that meet state which the engine's thread changes too.
std::vector<UrlStep> meetingOperations() {
  return {seekTo(5),
          seekTo(90),  // beyond the duration, once that is known
          readPosition(),
          windowAt({0, 0, 1280, 720}),
          readWindow(),
          readSize(),
          playIt(),
          stopIt(),
          destroyIt(),
          deleteIt(),
          listenTo("other", &UrlWorld::other_events),
          listenTo("null", nullptr)};
}

std::vector<UrlStep> allOperations() {
  std::vector<UrlStep> all = meetingOperations();
  const std::vector<UrlStep> rest = {
      operation("getPlayerId", [](IMediaPlayer& p) { return p.getPlayerId() != 0 ? 1 : 0; }),
      operation("getLoadType", [](IMediaPlayer& p) { return p.getLoadType(); }),
      loadIt(),
      pauseIt(),
      operation("getDuration",
                [](IMediaPlayer& p) {
                  double seconds = 0;
                  return p.getDuration(&seconds);
                }),
      operation("setPlayRate(2000)", [](IMediaPlayer& p) { return p.setPlayRate(2000); }),
      operation("setVolume(5)", [](IMediaPlayer& p) { return p.setVolume(5); }),
      operation("setParam(loop)",
                [](IMediaPlayer& p) {
                  const int32_t loop = 3;
                  return p.setParam(vexa::E_PARAM_TYPE_LOOP_COUNT, &loop, sizeof(loop));
                }),
      operation("setParam(font)",
                [](IMediaPlayer& p) { return p.setParam(vexa::E_PARAM_TYPE_SET_FONT, "f", 1); }),
      operation("getParam(buffered)",
                [](IMediaPlayer& p) {
                  double range[2];
                  unsigned int size = sizeof(range);
                  return p.getParam(vexa::E_PARAM_TYPE_BUFFERED, range, &size);
                }),
      operation("getTrackCount",
                [](IMediaPlayer& p) {
                  unsigned int count = 0;
                  return p.getTrackCount(vexa::TRACK_TYPE_AUDIO, &count);
                }),
      operation("getTrackByIndex",
                [](IMediaPlayer& p) {
                  vexa::VexaAudioTrackInfo info;
                  return p.getTrackByIndex(vexa::TRACK_TYPE_AUDIO, 0, &info);
                }),
      {"selectTrack(video)",
       [](UrlWorld& world) {
         world.selects = true;
         return world.player == nullptr
                    ? std::string()
                    : std::to_string(world.player->selectTrack(vexa::TRACK_TYPE_VIDEO, 0));
       }},
      {"unselectTrack(video)",
       [](UrlWorld& world) {
         world.blanks = true;
         return world.player == nullptr
                    ? std::string()
                    : std::to_string(world.player->unselectTrack(vexa::TRACK_TYPE_VIDEO, -1));
       }},
      operation("setDrmSystem", [](IMediaPlayer& p) { return p.setDrmSystem(5, "session"); })};
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

// --- Reports ---

namespace {

UrlStep report(const std::string& name, std::function<void(VexaMediaPlayerHandle)> deliver) {
  return {name, [deliver](UrlWorld& world) {
            deliver(world.engine);
            return std::string();
          }};
}

}  // namespace

UrlStep reportState(int state) {
  return report(text("state(%d)", state),
                [state](VexaMediaPlayerHandle engine) { sim::deliverState(engine, state); });
}

UrlStep reportSize(int width, int height) {
  return report(text("size(%dx%d)", width, height), [=](VexaMediaPlayerHandle engine) {
    const VexaMediaPlayerMetaData_t size = {2, 0, width, height, 1.0};
    sim::deliverMetaData(engine, &size);
  });
}

UrlStep reportDuration(double seconds) {
  return report(text("duration(%g)", seconds), [seconds](VexaMediaPlayerHandle engine) {
    const VexaMediaPlayerMetaData_t duration = {1, seconds, 0, 0, 0};
    sim::deliverMetaData(engine, &duration);
  });
}

UrlStep reportSeekDone() {
  return report("seek_done", [](VexaMediaPlayerHandle engine) { sim::deliverSeekDone(engine); });
}

std::vector<UrlStep> meetingReports() {
  return {reportState(5), reportState(9), reportSize(720, 576), reportDuration(60),
          reportSeekDone()};
}

std::vector<UrlStep> allReports() {
  std::vector<UrlStep> all = meetingReports();
  for (const int state : {1, 2, 3, 4, 6, 7, 8, 10}) {
    all.push_back(reportState(state));
  }
  const std::vector<UrlStep> rest = {
      report("error", [](VexaMediaPlayerHandle engine) { sim::deliverError(engine, 3, 2); }),
      report("rate", [](VexaMediaPlayerHandle engine) { sim::deliverRate(engine, 2); }),
      report("track_info", [](VexaMediaPlayerHandle engine) { sim::deliverTrackInfo(engine, 2); }),
      report("text_cue_track",
             [](VexaMediaPlayerHandle engine) {
               const VexaMediaPlayerTextCueTrack_t track = {1, 2, "i", "l", "b", "m", "d"};
               sim::deliverTextCueTrack(engine, &track);
             }),
      report("text_cue",
             [](VexaMediaPlayerHandle engine) {
               const VexaMediaPlayerTextCue_t cue = {1, "i", 2, 3, "c", 1};
               sim::deliverTextCue(engine, &cue);
             }),
      report("remove_text_cue_track",
             [](VexaMediaPlayerHandle engine) { sim::deliverRemoveTextCueTrack(engine, 1); }),
      report("drm_init_data", [](VexaMediaPlayerHandle engine) {
        sim::deliverDrmInitData(engine, 1, "abc", 3, 4);
      })};
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

}  // namespace explore
