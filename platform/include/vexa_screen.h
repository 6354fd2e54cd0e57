// The screen of the GStreamer platform, for programs on a PC that want to look at it.
#ifndef PLATFORM_INCLUDE_VEXA_SCREEN_H_
#define PLATFORM_INCLUDE_VEXA_SCREEN_H_

#include "vexa_types.h"

extern "C" {

// Writes the 1280x720 screen, as a viewer sees it now, to `path` as a PNG file.
// Thread: any but one that is inside a callback of an engine; takes tens of milliseconds.
// On failure (nothing has been shown yet, or the file cannot be written): non-zero, no file.
int vexa_screen_save_png(const char* path);

// Writes the 1280x720 screen, as a viewer sees it now, into `rgba` where it differs from what is
// there: one row after the other, four bytes a pixel (red, green, blue, 255), rows without padding.
// `*serial` names what `rgba` holds, 0 at first; keep it with the memory. `*changed` becomes the
// part that was written. A screen without a picture is black.
// Returns 0 after writing; 1 when nothing has changed; -1 when the picture cannot be converted.
// Other results than 0 leave `*serial` and `*changed` as they were.
// Thread: any but one that is inside a callback of an engine; takes a few milliseconds at most.
int vexa_screen_read(unsigned char* rgba, unsigned int* serial, VexaRect* changed);

// Whether players open a window where they find a display, as they do at first; 0: they do not.
// Thread: any. Takes effect with the next load.
void vexa_screen_allow_windows(int allowed);

}  // extern "C"

#endif  // PLATFORM_INCLUDE_VEXA_SCREEN_H_
