// The native functions of the video plane and of the tuner.
#ifndef APPS_BROWSER_PAGE_DISPLAY_FUNCTIONS_H_
#define APPS_BROWSER_PAGE_DISPLAY_FUNCTIONS_H_

#include "apps/browser/page/display_path.h"
#include "apps/browser/page/document_room.h"
#include "apps/browser/page/native_table.h"

namespace browser {

// readPlane(pixels, changed): a Uint8ClampedArray of 1280x720 RGBA that belongs to this document,
// and an Int32Array of four; true when they were written. showsTuner(), requestTuner(),
// placeTuner(x, y, width, height, channel).
void addDisplayFunctions(DocumentRoom* room, NativeTable* table);

}  // namespace browser

#endif  // APPS_BROWSER_PAGE_DISPLAY_FUNCTIONS_H_
