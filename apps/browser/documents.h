// Documents of HbbTV applications, which the page's engine would offer for download.
#ifndef APPS_BROWSER_DOCUMENTS_H_
#define APPS_BROWSER_DOCUMENTS_H_

#include <webkit2/webkit2.h>

namespace browser {

// Makes `view` show documents of the types application/vnd.hbbtv.xhtml+xml and
// application/ce-html+xml.
void showHbbTvDocuments(WebKitWebView* view);

}  // namespace browser

#endif  // APPS_BROWSER_DOCUMENTS_H_
