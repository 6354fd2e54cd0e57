// The native functions of media elements that play a URL.
#ifndef APPS_BROWSER_PAGE_URL_FUNCTIONS_H_
#define APPS_BROWSER_PAGE_URL_FUNCTIONS_H_

#include "apps/browser/page/document_room.h"
#include "apps/browser/page/native_table.h"

namespace browser {

// Adds urlCreate and the operations of an object, whose first argument is its id. An id of no such
// object returns undefined.
void addUrlFunctions(DocumentRoom* room, NativeTable* table);

}  // namespace browser

#endif  // APPS_BROWSER_PAGE_URL_FUNCTIONS_H_
