// What the URL engine says of the media and does with them: ranges, tracks, size, rectangle.
#include <cmath>
#include <cstring>

#include "apps/platform_check/implementations.h"
#include "apps/platform_check/screen.h"
#include "apps/platform_check/url_player.h"

namespace check {
namespace {

using Handle = VexaMediaPlayerHandle;

constexpr auto kAudio = VEXA_MEDIA_PLAYER_TRACK_AUDIO;

// Asks a getter for `count` numbers at the edge of a page. False: it does not know.
bool getAtEdge(int (*get)(Handle, double*), Handle player, const char* what, double* to,
               std::size_t count) {
  const GuardedBuffer numbers(what, nullptr, count * sizeof(double));
  if (get(player, numbers.as<double>()) != 0) {
    return false;
  }
  memcpy(to, numbers.as<double>(), count * sizeof(double));
  return true;
}

void getterBounds(const Options& options) {
  UrlPlayer player;
  player.loadWhole(options.media);
  double one = 0;
  getAtEdge(vexa_media_player_get_position, player.handle(), "the position", &one, 1);
  getAtEdge(vexa_media_player_get_duration, player.handle(), "the duration", &one, 1);
  getAtEdge(vexa_media_player_get_start_date, player.handle(), "the start date", &one, 1);
  const GuardedBuffer count("the number of tracks", nullptr, sizeof(unsigned int));
  vexa_media_player_get_track_count(player.handle(), kAudio, count.as<unsigned int>());
  const struct {
    const char* name;
    int (*get)(Handle, double*);
  } ranges[] = {{"get_buffered", vexa_media_player_get_buffered},
                {"get_seekable_range", vexa_media_player_get_seekable_range}};
  for (const auto& range : ranges) {
    double ends[2] = {};
    if (getAtEdge(range.get, player.handle(), range.name, ends, 2)) {
      expect(ends[0] >= 0 && ends[0] <= ends[1] && ends[1] <= player.duration() + 1,
             "%s writes %g to %g s of %g s", range.name, ends[0], ends[1], player.duration());
      expect(range.get != vexa_media_player_get_seekable_range ||
                 (ends[0] < 0.5 && ends[1] > player.duration() - 1),
             "seeks go anywhere, and %s writes %g to %g s", range.name, ends[0], ends[1]);
    }
  }
}

void durationUnit(const Options& options) {
  UrlPlayer player;
  player.loadWhole(options.media);
  const double late = player.duration() - 0.8;
  player.seek(late);
  expect(std::abs(player.position() - late) < 0.3,
         "get_duration writes %g s; sought to 0.8 s before that, and the position is %g s",
         player.duration(), player.position());
}

void videoSize(const Options& options) {
  int width = 0, height = 0;
  if (sscanf(options.size.c_str(), "%dx%d", &width, &height) != 2) {
    skip("no --size");
  }
  UrlPlayer player;
  player.loadWhole(options.media);
  for (const Report& report : player.reports().all()) {
    expect(report.kind != Kind::kSize || (report.value == width && report.number == height),
           "the clip is %dx%d, and %dx%.0f was reported", width, height, report.value,
           report.number);
  }
}

unsigned int countOf(Handle player, VexaMediaPlayerTrackType_e type) {
  unsigned int count = 0;
  expect(vexa_media_player_get_track_count(player, type, &count) == 0, "get_track_count failed");
  return count;
}

// The only selected track of a kind, or -1.
int selectedOf(Handle player, VexaMediaPlayerTrackType_e type) {
  int selected = -1;
  for (int i = 0; i < static_cast<int>(countOf(player, type)); ++i) {
    VexaMediaPlayerTrackInfo_t info = {};
    expect(vexa_media_player_get_track_info(player, type, i, &info) == 0, "get_track_info failed");
    expect(info.selected == 0 || selected < 0, "tracks %d and %d of kind %d are selected", selected,
           i, type);
    selected = info.selected != 0 ? i : selected;
  }
  return selected;
}

void trackSelected(const Options& options) {
  UrlPlayer player;
  player.loadWhole(options.media);
  for (const auto type : {VEXA_MEDIA_PLAYER_TRACK_VIDEO, kAudio}) {
    expect(countOf(player.handle(), type) == 0 || selectedOf(player.handle(), type) >= 0,
           "no track of kind %d is selected", type);
  }
}

void loadTracks(UrlPlayer* player, const Options& options) {
  player->loadWhole(options.tracks.empty() ? options.media : options.tracks);
}

void requireTwoTracks(UrlPlayer* player) {
  if (countOf(player->handle(), kAudio) < 2) {
    skip("the clip has fewer than two audio tracks: no --tracks");
  }
}

void awaitSelected(UrlPlayer* player, int index) {
  for (const Time begin = now(); selectedOf(player->handle(), kAudio) != index;) {
    expect(secondsSince(begin) < 3, "track %d was selected, and %d is", index,
           selectedOf(player->handle(), kAudio));
    elapse(milliseconds(10));
  }
}

void selectAudio(UrlPlayer* player, int index) {
  const std::size_t before = player->reports().count(Kind::kTracks, kAudio);
  expect(vexa_media_player_select_track(player->handle(), kAudio, index) == 0,
         "select_track was refused");
  player->reports().await("track_info_changed after select_track", Kind::kTracks, kAudio,
                          before + 1);
  awaitSelected(player, index);
}

void trackSelect(const Options& options) {
  UrlPlayer player;
  loadTracks(&player, options);
  requireTwoTracks(&player);
  selectAudio(&player, 1);
  player.seek(1);
  elapse(milliseconds(50));
  expect(selectedOf(player.handle(), kAudio) == 1, "track 1 was selected, and after a seek %d is",
         selectedOf(player.handle(), kAudio));
  selectAudio(&player, 0);
  for (const int index : {-1, 1000}) {
    expect(vexa_media_player_select_track(player.handle(), kAudio, index) != 0,
           "select_track took index %d", index);
  }
}

void trackSelectAgain(const Options& options) {
  UrlPlayer player;
  loadTracks(&player, options);
  const int selected = selectedOf(player.handle(), kAudio);
  if (selected < 0) {
    skip("no audio track is selected");
  }
  selectAudio(&player, selected);
}

void trackUnselect(const Options& options) {
  UrlPlayer player;
  loadTracks(&player, options);
  const int selected = selectedOf(player.handle(), kAudio);
  if (selected < 0) {
    skip("no audio track is selected");
  }
  expect(vexa_media_player_unselect_track(player.handle(), kAudio, -1) == 0,
         "unselect_track was refused");
  awaitSelected(&player, -1);
  selectAudio(&player, selected);
}

void rectShown(const Options& options) {
  requireScreen();
  constexpr VexaRect kFirst = {320, 180, 320, 180};
  constexpr VexaRect kWhole = {0, 0, 1280, 720};
  constexpr VexaRect kSecond = {640, 360, 640, 360};
  constexpr VexaRect kTall = {101, 41, 199, 641};  // not the clip's ratio
  constexpr VexaRect kHidden = {0, 0, 0, 0};
  UrlPlayer player;
  expect(vexa_media_player_set_video_rect(player.handle(), &kFirst, 1) == 0,
         "set_video_rect before a load was refused");
  player.play(options.media);
  expectShownIn(kFirst);
  vexa_media_player_set_video_rect(player.handle(), &kWhole, 1);
  expectShownIn(kWhole);
  const Picture picture = lookAtPicture();
  for (const VexaRect& rect : {kSecond, kTall}) {
    vexa_media_player_set_video_rect(player.handle(), &rect, 1);
    expectShownIn(rect, picture);
  }
  player.play(options.media);  // a rectangle stays until another one is set
  expectShownIn(kTall, picture);
  vexa_media_player_set_video_rect(player.handle(), &kHidden, 1);
  expectBlack("the rectangle is 0,0 0x0");
}

void pictureMoves(const Options& options) {
  requireScreen();
  constexpr int kMoves = 3;
  UrlPlayer player;
  player.play(options.media);
  expect(countChanges(kMoves, milliseconds(2000)) == kMoves, "it plays, and the picture stands");
  player.pause();
  elapse(milliseconds(100));
  expect(countChanges(1, kQuiet) == 0, "paused, and the picture moves");
}

std::string languageOf(Handle player, int index) {
  VexaMediaPlayerTrackInfo_t info = {};
  expect(vexa_media_player_get_track_info(player, kAudio, index, &info) == 0,
         "get_track_info failed");
  return {info.language, strnlen(info.language, sizeof(info.language))};
}

void preferredLanguage(const Options& options) {
  UrlPlayer first;
  loadTracks(&first, options);
  requireTwoTracks(&first);
  const std::string languages[] = {languageOf(first.handle(), 0), languageOf(first.handle(), 1)};
  if (languages[0].empty() || languages[1].empty() || languages[0] == languages[1]) {
    skip("the first two audio tracks have no languages of their own");
  }
  for (int i : {1, 0}) {
    UrlPlayer player;
    expect(vexa_media_player_set_device_config(player.handle(), languages[i].c_str(), 0, "") == 0,
           "set_device_config was refused");
    loadTracks(&player, options);
    const int selected = selectedOf(player.handle(), kAudio);
    expect(selected == i, "%s is preferred, the language of track %d, and track %d is selected",
           languages[i].c_str(), i, selected);
  }
}

const Implementation kImplementations[] = {
    {"getter-bounds", getterBounds, Needs::kMedia},
    {"duration-unit", durationUnit, Needs::kMedia},
    {"video-size", videoSize, Needs::kMedia},
    {"track-selected", trackSelected, Needs::kMedia},
    {"track-select", trackSelect, Needs::kMedia},
    {"track-select-again", trackSelectAgain, Needs::kMedia},
    {"track-unselect", trackUnselect, Needs::kMedia},
    {"language", preferredLanguage, Needs::kMedia},
    {"rect-shown", rectShown, Needs::kMedia},
    {"picture-moves", pictureMoves, Needs::kMedia},
};

}  // namespace

std::vector<Implementation> urlMediaRules() {
  return {std::begin(kImplementations), std::end(kImplementations)};
}

}  // namespace check
