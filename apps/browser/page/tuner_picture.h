// The test picture of a tuner that is not there.
#ifndef APPS_BROWSER_PAGE_TUNER_PICTURE_H_
#define APPS_BROWSER_PAGE_TUNER_PICTURE_H_

#include "interface/media_types.h"

namespace browser {

constexpr int kTunerWidth = 1280;
constexpr int kTunerHeight = 720;

// Paints the whole screen, RGBA, four bytes a pixel: eight colour bars in `rect`, which begin with
// another bar on each channel, and black around them; only black for channel -1.
void paintTuner(unsigned char* rgba, const VexaRect& rect, int channel);

// Paints the band in the lower part of `rect` where a mark moves with `phase`, 0 to 15. Returns the
// part of the screen that was painted.
VexaRect paintTunerBand(unsigned char* rgba, const VexaRect& rect, unsigned int phase);

}  // namespace browser

#endif  // APPS_BROWSER_PAGE_TUNER_PICTURE_H_
