// Documents in XML that an XML parser does not read to their end.
#ifndef APPS_BROWSER_PAGE_DOCUMENT_TYPE_H_
#define APPS_BROWSER_PAGE_DOCUMENT_TYPE_H_

#include <string>

namespace browser {

// Gives a document the named entities of XHTML. An XML parser of a browser reads no external
// document type: it knows the entities of those of XHTML by their names, and ends at the first
// `&nbsp;` of a document of another type, as those of HbbTV and CE-HTML are. The identifiers of
// such a type are replaced, its internal subset stays; a document without a type gets one. A
// document in UTF-16 or UTF-32 stays as it is.
std::string withEntities(std::string document);

// The document in a form that an XML parser reads: with entities where that is enough; otherwise as
// a lenient parser of HTML reads it, written as XML, since many televisions read documents of
// HbbTV with one. `encoding` is that of the transfer, empty where it names none; a document that is
// written again is in UTF-8, and `encoding` says so. What neither parser reads stays as it is.
std::string readable(const std::string& document, std::string* encoding);

}  // namespace browser

#endif  // APPS_BROWSER_PAGE_DOCUMENT_TYPE_H_
