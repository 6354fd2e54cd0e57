// The native functions of Media Source Extensions.
#ifndef APPS_BROWSER_PAGE_MSE_MSE_FUNCTIONS_H_
#define APPS_BROWSER_PAGE_MSE_MSE_FUNCTIONS_H_

#include "apps/browser/page/document_room.h"
#include "apps/browser/page/native_table.h"

namespace browser {

// Adds mseCreate and the operations of a presentation, whose first argument is its id; those of a
// SourceBuffer have its id as the second. An id of nothing returns undefined. Times in seconds.
//
// A presentation reports "complete" when playback has come to the end.
void addMseFunctions(DocumentRoom* room, NativeTable* table);

}  // namespace browser

#endif  // APPS_BROWSER_PAGE_MSE_MSE_FUNCTIONS_H_
