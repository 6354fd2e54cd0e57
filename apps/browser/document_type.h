// Document types of XHTML, which decide what named entities a document has.
#ifndef APPS_BROWSER_DOCUMENT_TYPE_H_
#define APPS_BROWSER_DOCUMENT_TYPE_H_

#include <string>

namespace browser {

// Gives a document the named entities of XHTML. An XML parser of a browser reads no external
// document type: it knows the entities of those of XHTML by their names, and ends at the first
// `&nbsp;` of a document of another type, as those of HbbTV and CE-HTML are. The identifiers of
// such a type are replaced, its internal subset stays; a document without a type gets one. A
// document in UTF-16 or UTF-32 stays as it is.
std::string withEntities(std::string document);

}  // namespace browser

#endif  // APPS_BROWSER_DOCUMENT_TYPE_H_
