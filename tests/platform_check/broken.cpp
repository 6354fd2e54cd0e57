// What the checked simulator has to play, and the rule that it breaks.
#include "tests/platform_check/broken.h"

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
  sim::setTracks(VEXA_MEDIA_PLAYER_TRACK_AUDIO,
                 {track("eng", 0, 0, true), track("deu", 0, 0, false)});
  for (const sim::Store store : {sim::Store::kBrowser, sim::Store::kReceiver}) {
    sim::setText(store, "check_text", kText);
    sim::setInt(store, "check_int", 5);
  }
  breakKnobs();
  return true;
}();

}  // namespace

bool breaks(const char* rule) { return brokenRule() == rule; }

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

void show(const VexaRect& rect) {
  std::lock_guard<std::mutex> lock(kept_mutex);
  shown = rect;
  ++shown_serial;
}

}  // namespace broken

extern "C" int vexa_screen_read(unsigned char* rgba, unsigned int* serial, VexaRect* changed) {
  std::lock_guard<std::mutex> lock(broken::kept_mutex);
  if (*serial == broken::shown_serial) {
    return 1;
  }
  const VexaRect& r = broken::shown;
  for (int y = 0; y < 720; ++y) {
    for (int x = 0; x < 1280; ++x) {
      const bool inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
      memset(rgba + std::size_t{4} * static_cast<std::size_t>(y * 1280 + x), inside ? 255 : 0, 4);
    }
  }
  *serial = broken::shown_serial;
  *changed = {0, 0, 1280, 720};
  return 0;
}
