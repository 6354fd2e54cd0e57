// What pages of protected media read and write: rights headers and the documents of PlayReady's
// initiators.
#ifndef APPS_RIGHTS_HEADER_H_
#define APPS_RIGHTS_HEADER_H_

#include <string>

namespace vexa {

// The rights header inside protection data of a stream, where it stands in UTF-16LE; empty when
// there is none, or one that is not ASCII.
std::string rightsHeader(const std::string& init_data);

// The text of the first element `name` of a rights header; empty when there is none.
std::string rightsElement(const std::string& header, const std::string& name);

// An initiator document around `content`.
std::string initiatorDocument(const std::string& content);

// The initiator document that acquires the licence of a rights header.
std::string acquisitionDocument(const std::string& header);

}  // namespace vexa

#endif  // APPS_RIGHTS_HEADER_H_
