// What the checked simulator has to play, and the rule that it breaks.
#include "tests/platform_check/broken.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/sim/sim_drm.h"
#include "vexa_screen.h"

namespace broken {
namespace {

constexpr char kText[] = "a text that is longer than the smallest buffers";

std::mutex kept_mutex;
const volatile char* kept = nullptr;
VexaRect shown = {0, 0, 1280, 720};
unsigned int shown_serial = 1;
bool visible = false;
bool moving = false;

const std::string& brokenRule() {
  static const std::string& rule = *[] {
    const char* name = getenv("VEXA_SIM_FAULT");
    return new std::string(name != nullptr ? name : "");
  }();
  return rule;
}

VexaMediaPlayerTrackInfo_t track(const char* language, int width, int height, bool selected) {
  VexaMediaPlayerTrackInfo_t info = {};
  strncpy(info.language, language, sizeof(info.language) - 1);
  info.pixel_aspect_ratio = 1.0;
  info.width = width;
  info.height = height;
  info.selected = selected ? 1 : 0;
  return info;
}

void breakKnobs() {
  using sim::DrmAnswer;
  using sim::DrmStep;
  using sim::Store;
  if (breaks("config-mas-capacity")) {
    sim::setText(Store::kBrowser, "check_text", "text", sim::TextFault::kLengthTooLarge);
  } else if (breaks("config-capacity")) {
    sim::setText(Store::kReceiver, "check_text", "text", sim::TextFault::kUnterminated);
  } else if (breaks("user-agent")) {
    sim::setUserAgent(std::nullopt);
  } else if (breaks("drm-ticket-request")) {
    sim::setDrmAnswer(DrmStep::kGenerateRequest, DrmAnswer::kWrongTicket);
  } else if (breaks("drm-ticket-server")) {
    sim::setDrmAnswer(DrmStep::kRequestKey, DrmAnswer::kWrongTicket);
  } else if (breaks("drm-server-answer")) {
    sim::setDrmAnswer(DrmStep::kRequestKey, DrmAnswer::kFailure);
  } else if (breaks("getter-bounds/seekable")) {
    sim::setSeekableRange(0, 0);
  } else if (breaks("drm-ticket-update")) {
    sim::setDrmAnswer(DrmStep::kUpdateSession, DrmAnswer::kWrongTicket);
  }
}

// The program opens the library once in each process that calls it.
[[maybe_unused]] const bool is_set_up = [] {
  sim::setRecording(false);
  sim::setBehaviour(sim::Behaviour::kRealTime);
  sim::setDuration(6.0);
  sim::setBuffered(0, 6);
  sim::setSeekableRange(0, 6);
  sim::setLoadError("sim:missing", VEXA_MEDIA_ERROR_NOT_FOUND);
  sim::setTracks(VEXA_MEDIA_PLAYER_TRACK_VIDEO, {track("", 640, 360, true)});
  sim::setTracks(VEXA_MEDIA_PLAYER_TRACK_AUDIO, audioTracks());
  for (const sim::Store store : {sim::Store::kBrowser, sim::Store::kReceiver}) {
    sim::setText(store, "check_text", kText);
    sim::setInt(store, "check_int", 5);
  }
  breakKnobs();
  return true;
}();

}  // namespace

bool breaks(const std::string& rule) { return brokenRule() == rule; }

void keep(const char* rule, const void* pointer) {
  std::lock_guard<std::mutex> lock(kept_mutex);
  if (breaks(rule)) {
    kept = static_cast<const char*>(pointer);
  }
}

void touchKept() {
  std::lock_guard<std::mutex> lock(kept_mutex);
  if (kept != nullptr) {
    static_cast<void>(*kept);
  }
}

void later(std::chrono::milliseconds time, std::function<void()> late) {
  std::thread([time, late = std::move(late)] {
    std::this_thread::sleep_for(time);
    late();
  }).detach();
}

std::vector<VexaMediaPlayerTrackInfo_t> audioTracks() {
  return {track("eng", 0, 0, true), track("deu", 0, 0, false)};
}

void show(const VexaRect& rect, const std::string& rule) {
  const bool is_hidden = rect.w == 0 && rect.h == 0;
  if (breaks(rule) || (is_hidden && breaks(rule + "/hidden"))) {
    return;
  }
  std::lock_guard<std::mutex> lock(kept_mutex);
  shown = rect;
  if (breaks(rule + "/letterbox")) {
    shown.h = std::min(rect.h, rect.w * 9 / 16);
  }
  shown.x += breaks(rule + "/shifted") ? 2 : 0;
  shown.w -= breaks(rule + "/narrow") && rect.w > 2 ? 2 : 0;
  ++shown_serial;
}

void setVisible(bool is_visible) {
  std::lock_guard<std::mutex> lock(kept_mutex);
  visible = is_visible;
  ++shown_serial;
}

void setMoving(bool is_moving) {
  std::lock_guard<std::mutex> lock(kept_mutex);
  moving = is_moving ? !breaks("picture-moves") : breaks("picture-moves/paused");
}

}  // namespace broken

extern "C" int vexa_screen_read(unsigned char* rgba, unsigned int* serial, VexaRect* changed) {
  std::lock_guard<std::mutex> lock(broken::kept_mutex);
  broken::shown_serial += broken::moving ? 1 : 0;
  if (*serial == broken::shown_serial) {
    return 1;
  }
  const VexaRect r = broken::visible ? broken::shown : VexaRect{};
  const int shade = 255 - static_cast<int>(broken::shown_serial % 64);
  constexpr int kWidth = 1280, kHeight = 720;
  memset(rgba, 0, std::size_t{4} * kWidth * kHeight);
  const int left = std::clamp(r.x, 0, kWidth), right = std::clamp(r.x + r.w, left, kWidth);
  for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, kHeight); ++y) {
    memset(rgba + std::size_t{4} * static_cast<std::size_t>(y * kWidth + left), shade,
           std::size_t{4} * static_cast<std::size_t>(right - left));
  }
  *serial = broken::shown_serial;
  *changed = {0, 0, 1280, 720};
  return 0;
}
