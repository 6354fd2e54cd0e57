// The native functions that read the receiver's settings.
#ifndef APPS_BROWSER_PAGE_RECEIVER_FUNCTIONS_H_
#define APPS_BROWSER_PAGE_RECEIVER_FUNCTIONS_H_

#include "apps/browser/page/native_table.h"

namespace browser {

// settingText(key) and settingNumber(key), of the platform's store: undefined for a key that is not
// there.
void addReceiverFunctions(NativeTable* table);

}  // namespace browser

#endif  // APPS_BROWSER_PAGE_RECEIVER_FUNCTIONS_H_
