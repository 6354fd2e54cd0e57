// The screen of the GStreamer platform, for programs on a PC that want to look at it.
#ifndef PLATFORM_INCLUDE_VEXA_SCREEN_H_
#define PLATFORM_INCLUDE_VEXA_SCREEN_H_

extern "C" {

// Writes the 1280x720 screen, as a viewer sees it now, to `path` as a PNG file.
// Thread: any but one that is inside a callback of an engine; takes tens of milliseconds.
// On failure (nothing has been shown yet, or the file cannot be written): non-zero, no file.
int vexa_screen_save_png(const char* path);

}  // extern "C"

#endif  // PLATFORM_INCLUDE_VEXA_SCREEN_H_
