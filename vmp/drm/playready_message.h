// The page's PlayReady initiator messages, and the result documents for them.
#ifndef VMP_DRM_PLAYREADY_MESSAGE_H_
#define VMP_DRM_PLAYREADY_MESSAGE_H_

#include <cstdint>
#include <optional>
#include <string>

namespace vexa {

enum DrmMessageType : int32_t {
  DRM_MSG_INVALID = 0,
  DRM_MSG_LICENSE_ACQUISITION = 1,
  DRM_MSG_LICENSE_QUERY = 2,
  DRM_MSG_LICENSE_SERVER_URI_OVERRIDE = 3,
  DRM_MSG_SET_CUSTOM_DATA = 4,
};

// The content of a message. All texts are empty when parsing has failed.
struct DrmMessageInfo {
  DrmMessageType type = DRM_MSG_INVALID;
  std::string header;       // raw markup between <Header> and </Header>
  std::string la_url;       // content of LA_URL
  std::string custom_data;  // content of CustomData
};

// A message with what there is to note about reading it.
struct ParsedDrmMessage {
  DrmMessageInfo info;
  std::string type_name;          // name of the first element, when it is one of the four kinds
  const char* failure = nullptr;  // why the message is invalid
  std::string failure_detail;     // follows `failure` in the note
};

// Reads a message. A document with a document type is refused as unparsable: one entity can blow a
// small message up to gigabytes. Depth, names and text sizes are libxml2's default limits.
// Thread: any.
ParsedDrmMessage parsePlayreadyMessage(const std::string& message);

// The message with the text of its first LA_URL element escaped for the parser, entities that are
// already there included, so that an address may hold a raw '&'. Linear in the size.
std::string escapeLaUrl(const std::string& message);

// The text between the first `open` and the first `close` after it; nothing when one is missing.
std::optional<std::string> textBetween(const std::string& text, const char* open,
                                       const char* close);

// The result document for a code text; custom data that is empty has no element.
std::string GenerateMsgResult(const std::string& code, const std::string& customData);

// The result document of a licence query. Its date is the same for every query.
std::string licenceStateDocument();

}  // namespace vexa

#endif  // VMP_DRM_PLAYREADY_MESSAGE_H_
