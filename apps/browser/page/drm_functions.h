// The native functions of the DRM agent object.
#ifndef APPS_BROWSER_PAGE_DRM_FUNCTIONS_H_
#define APPS_BROWSER_PAGE_DRM_FUNCTIONS_H_

#include "apps/browser/page/document_room.h"
#include "apps/browser/page/native_table.h"

namespace browser {

// drmCreate(), drmSend(id, type, message, system), drmReady().
void addDrmFunctions(DocumentRoom* room, NativeTable* table);

}  // namespace browser

#endif  // APPS_BROWSER_PAGE_DRM_FUNCTIONS_H_
