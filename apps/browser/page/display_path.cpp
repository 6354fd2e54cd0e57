#include "apps/browser/page/display_path.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "apps/browser/page/tuner_picture.h"

namespace browser {
namespace {

constexpr VexaRect kWholeScreen{0, 0, kTunerWidth, kTunerHeight};

// Serials of the tuner have the highest bit, so that none is one of the screen; the lowest bits are
// the moving part of the picture.
constexpr unsigned int kTunerBit = 1u << 31;
constexpr unsigned int kPhaseBits = 4;
constexpr unsigned int kPhases = 1u << kPhaseBits;
constexpr std::chrono::milliseconds kPhase{200};

unsigned int phaseNow() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<unsigned int>(now / kPhase) % kPhases;
}

}  // namespace

DisplayPath* DisplayPath::host_ = nullptr;

DisplayPath::DisplayPath(ReadScreen read_screen) : read_screen_(std::move(read_screen)) {
  host_ = this;
  VexaDisplaySourceMsg* arbiter = VexaDisplaySourceMsg::getInstance();
  int source = DTV;
  arbiter->getCurrentSource(source);
  source_ = static_cast<vexaDisplayerSource>(source);
  arbiter->registerChangeDisplaySourceCallback(onSwitch);
}

DisplayPath::~DisplayPath() {
  VexaDisplaySourceMsg::getInstance()->registerChangeDisplaySourceCallback(nullptr);
  host_ = nullptr;
}

VEXA_ERR DisplayPath::onSwitch(vexaDisplayerSource source) {
  host_->source_ = source;
  return 0;
}

bool DisplayPath::requestTuner() {
  return mse_players_ == 0 &&
         VexaDisplaySourceMsg::getInstance()->VBchangeDisplaySourceTo_DTV() == 0;
}

void DisplayPath::placeTuner(const VexaRect& rect, int channel) {
  const bool same = rect.x == tuner_rect_.x && rect.y == tuner_rect_.y && rect.w == tuner_rect_.w &&
                    rect.h == tuner_rect_.h && channel == channel_;
  if (same) {
    return;
  }
  tuner_rect_ = rect;
  channel_ = channel;
  tuned_channel_ = channel < 0 ? tuned_channel_ : channel;
  ++tuner_serial_;
}

int DisplayPath::read(unsigned char* rgba, unsigned int* serial, VexaRect* changed) {
  if (showsTuner()) {
    return readTuner(rgba, serial, changed);
  }
  if (read_screen_ == nullptr) {
    return 1;
  }
  unsigned int screen_serial = (*serial & kTunerBit) != 0 ? 0 : *serial;
  const int result = read_screen_(rgba, &screen_serial, changed);
  if (result == 0) {
    *serial = screen_serial;
  }
  return result;
}

int DisplayPath::readTuner(unsigned char* rgba, unsigned int* serial, VexaRect* changed) {
  const unsigned int phase = channel_ < 0 ? 0 : phaseNow();
  const unsigned int place = kTunerBit | (tuner_serial_ << kPhaseBits);
  if (*serial == (place | phase)) {
    return 1;
  }
  const bool moved_only = (*serial & ~(kPhases - 1)) == place;
  if (moved_only) {
    *changed = paintTunerBand(rgba, tuner_rect_, phase);
  } else {
    paintTuner(rgba, tuner_rect_, channel_);
    if (channel_ >= 0) {
      paintTunerBand(rgba, tuner_rect_, phase);
    }
    *changed = kWholeScreen;
  }
  *serial = place | phase;
  return 0;
}

}  // namespace browser
