// All functions that a document's scripts find in C++.
#ifndef APPS_BROWSER_PAGE_PAGE_FUNCTIONS_H_
#define APPS_BROWSER_PAGE_PAGE_FUNCTIONS_H_

#include "apps/browser/page/document_room.h"
#include "apps/browser/page/native_table.h"

namespace browser {

// Adds the rows of every topic. `room` is borrowed and outlives the calls.
void addPageFunctions(DocumentRoom* room, NativeTable* table);

}  // namespace browser

#endif  // APPS_BROWSER_PAGE_PAGE_FUNCTIONS_H_
