#include "apps/browser/page/page_functions.h"

#include "apps/browser/page/av_functions.h"
#include "apps/browser/page/display_functions.h"
#include "apps/browser/page/drm_functions.h"
#include "apps/browser/page/mse/mse_functions.h"
#include "apps/browser/page/receiver_functions.h"
#include "apps/browser/page/url_functions.h"

namespace browser {

void addPageFunctions(DocumentRoom* room, NativeTable* table) {
  addAvFunctions(room, table);
  addDisplayFunctions(room, table);
  addDrmFunctions(room, table);
  addReceiverFunctions(table);
  addMseFunctions(room, table);
  addUrlFunctions(room, table);
}

}  // namespace browser
