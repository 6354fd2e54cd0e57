#include "tests/fuzz/fuzz_targets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "vmp/drm/playready_init_data.h"
#include "vmp/drm/playready_message.h"

namespace {

void demand(bool kept, const char* promise) {
  if (!kept) {
    fprintf(stderr, "broken promise: %s\n", promise);
    abort();
  }
}

std::string textOf(const uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Takes back what one pass of escaping did.
std::string unescaped(const std::string& text) {
  constexpr struct {
    std::string_view entity;
    char character;
  } kEntities[] = {{"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}, {"&gt;", '>'}, {"&lt;", '<'}};
  std::string result;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    char character = text[i];
    for (const auto& entity : kEntities) {
      if (text.compare(i, entity.entity.size(), entity.entity) == 0) {
        length = entity.entity.size();
        character = entity.character;
      }
    }
    result += character;
    i += length;
  }
  return result;
}

void checkParsed(const vexa::ParsedDrmMessage& parsed) {
  const vexa::DrmMessageInfo& info = parsed.info;
  demand((parsed.failure == nullptr) == (info.type != vexa::DRM_MSG_INVALID),
         "a failure is an invalid message");
  const bool has_header =
      info.type == vexa::DRM_MSG_LICENSE_ACQUISITION || info.type == vexa::DRM_MSG_LICENSE_QUERY;
  demand(info.header.empty() || has_header, "a header of another kind");
  demand(info.la_url.empty() || info.type == vexa::DRM_MSG_LICENSE_SERVER_URI_OVERRIDE,
         "a URL of another kind");
  demand(info.custom_data.empty() || info.type == vexa::DRM_MSG_SET_CUSTOM_DATA,
         "custom data of another kind");
}

uint32_t big32(const unsigned char* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace

void fuzzMessage(const uint8_t* data, std::size_t size) {
  const std::string message = textOf(data, size);
  const std::string escaped = vexa::escapeLaUrl(message);
  const std::size_t open = message.find("<LA_URL>");
  if (open == std::string::npos) {
    demand(escaped == message, "nothing to escape");
  } else {
    const std::size_t begin = open + strlen("<LA_URL>");
    const std::size_t close = message.find("</LA_URL>", begin);
    const std::size_t tail = close == std::string::npos ? 0 : message.size() - close;
    demand(escaped.compare(0, begin, message, 0, begin) == 0, "what stands before the URL stays");
    demand(escaped.compare(escaped.size() - tail, tail, message, message.size() - tail, tail) == 0,
           "what stands after the URL stays");
    const std::string url = escaped.substr(begin, escaped.size() - tail - begin);
    demand(url.find_first_of("'\"<>") == std::string::npos, "nothing is left to escape");
    demand(unescaped(url) == message.substr(begin, message.size() - tail - begin), "one pass");
  }
  checkParsed(vexa::parsePlayreadyMessage(escaped));
  checkParsed(vexa::parsePlayreadyMessage(message));
}

void fuzzCutters(const uint8_t* data, std::size_t size) {
  const std::string text = textOf(data, size);
  for (const std::string name : {"Header>", "CustomData>"}) {
    const std::string open = "<" + name;
    const std::string close = "</" + name;
    const auto cut = vexa::textBetween(text, open.c_str(), close.c_str());
    const std::size_t at = text.find(open);
    const bool whole = at != std::string::npos && text.find(close, at) != std::string::npos;
    demand(cut.has_value() == whole, "cut when both tags are there in order");
    if (cut) {
      demand(text.compare(at, open.size() + cut->size() + close.size(), open + *cut + close) == 0,
             "what stands between the tags");
      demand(cut->find(close) == std::string::npos, "up to the first closing tag");
      const std::string document = vexa::GenerateMsgResult("0", *cut);
      demand((document.find("<CustomData>") != std::string::npos) == !cut->empty(),
             "an element when there is data");
    }
  }
}

void fuzzInitData(const uint8_t* data, std::size_t size) {
  const std::string header = textOf(data, size);
  const std::size_t box_size = vexa::psshBoxSize(size);
  std::string box(box_size + 1, '\x5A');
  auto* const bytes = reinterpret_cast<unsigned char*>(box.data());
  vexa::writePsshBox(header.data(), size, bytes);
  demand(bytes[box_size] == 0x5A, "no byte after the box");
  demand(big32(bytes) == box_size && big32(bytes + 28) == box_size - 32, "sizes");
  demand(memcmp(bytes + 4, "pssh\0\0\0\0", 8) == 0, "type, version and flags");
  demand(memcmp(bytes + 12, vexa::kPlayReadySystemId, 16) == 0, "system");
  if (size == 0) {
    return;
  }
  const std::size_t record = bytes[40] | std::size_t{bytes[41]} << 8;
  demand(record == (2 * size & 0xFFFF), "record length");
  std::string back;
  for (std::size_t i = 42; i < box_size; i += 2) {
    back += static_cast<char>(bytes[i]);
    demand(bytes[i + 1] == 0, "a byte, a unit");
  }
  demand(back == header, "the header");
}
