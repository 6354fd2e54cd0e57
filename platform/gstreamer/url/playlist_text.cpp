#include "platform/gstreamer/url/playlist_text.h"

#include <glib.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gstreamer/url/manifest_lengths.h"

namespace vexa_gst {

namespace {

constexpr double kNanoseconds = 1e9;  // a second

constexpr std::string_view kSegment = "#EXTINF:";

constexpr std::string_view kBase = "<BaseURL";

constexpr std::string_view kPlaylist = "#EXTM3U";

constexpr char kManifest[] = "MPD";  // the root element

constexpr char kIndexProfile[] = "urn:mpeg:dash:profile:isoff-on-demand:2011";

constexpr char kRoot[] = "periods";
constexpr std::string_view kRootStart = "<periods>";
constexpr std::string_view kRootEnd = "</periods>";

// Attributes of a manifest that name a segment.
constexpr std::array<std::string_view, 4> kPlaces = {
    "media=", "initialization=", "sourceURL=", "xlink:href="};

// True when the quoted value that begins after `text` is that of one of `attributes`.
bool beginsValueOf(std::string_view text, const std::array<std::string_view, 4>& attributes) {
  if (text.empty() || (text.back() != '"' && text.back() != '\'')) {
    return false;
  }
  text.remove_suffix(1);
  return std::any_of(attributes.begin(), attributes.end(), [text](std::string_view name) {
    return text.size() >= name.size() && text.substr(text.size() - name.size()) == name;
  });
}

// A length that is a number of nanoseconds, as the framework counts.
bool isUsableLength(std::string_view text) {
  const std::string terminated(text.substr(0, 64));
  const double nanoseconds = g_ascii_strtod(terminated.c_str(), nullptr) * kNanoseconds;
  return std::isfinite(nanoseconds) && nanoseconds >= 1 &&
         nanoseconds < static_cast<double>(INT64_MAX);
}

struct XmlRelease {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
  void operator()(xmlChar* text) const { xmlFree(text); }
  void operator()(xmlBuffer* buffer) const { xmlBufferFree(buffer); }
};

const char* chars(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

std::string attribute(const xmlNode* element, const char* name) {
  const std::unique_ptr<xmlChar, XmlRelease> value(
      xmlGetProp(element, reinterpret_cast<const xmlChar*>(name)));
  return value == nullptr ? std::string() : chars(value.get());
}

bool startsWith(const std::string& text, std::string_view start) {
  return text.compare(0, start.size(), start) == 0;
}

// As the demuxer decides, letter by letter.
bool isUnknownText(const xmlNode* set, const xmlNode* representation) {
  std::string type = attribute(representation, "mimeType");
  if (type.empty()) {
    type = attribute(set, "mimeType");
  }
  if (!startsWith(type, "application") && !startsWith(type, "text")) {
    return false;
  }
  constexpr std::array<const char*, 3> kTypes = {"application/ttml+xml",
                                                 "application/x-subtitle-vtt", "text/vtt"};
  if (std::find(kTypes.begin(), kTypes.end(), type) != kTypes.end()) {
    return false;
  }
  for (const xmlNode* element : {set, representation}) {
    const std::string codecs = attribute(element, "codecs");
    if (startsWith(codecs, "stpp") || startsWith(codecs, "wvtt")) {
      return false;
    }
  }
  return true;
}

void findUnknownText(xmlNode* element, std::vector<xmlNode*>* found) {
  for (xmlNode* child = element->children; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) {
      continue;
    }
    if (g_str_equal(chars(child->name), "Representation") == TRUE &&
        isUnknownText(element, child)) {
      found->push_back(child);
    } else {
      findUnknownText(child, found);
    }
  }
}

// How the segments of a manifest are found.
struct Addressing {
  bool has_index = false;
  bool has_other = false;
};

void lookAtAddressing(const xmlNode* element, Addressing* addressing) {
  for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) {
      continue;
    }
    const std::string name = chars(child->name);
    const bool is_mp4 = attribute(child, "mimeType").find("webm") == std::string::npos;
    addressing->has_index |= name == "SegmentBase" && !attribute(child, "indexRange").empty();
    addressing->has_other |= name == "SegmentTemplate" || name == "SegmentList" || !is_mp4;
    lookAtAddressing(child, addressing);
  }
}

// True when it was not there.
bool addIndexProfile(xmlNode* root) {
  Addressing addressing;
  lookAtAddressing(root, &addressing);
  const std::string profiles = attribute(root, "profiles");
  if (!addressing.has_index || addressing.has_other ||
      profiles.find(kIndexProfile) != std::string::npos) {
    return false;
  }
  const std::string all = profiles.empty() ? kIndexProfile : profiles + "," + kIndexProfile;
  xmlSetProp(root, reinterpret_cast<const xmlChar*>("profiles"),
             reinterpret_cast<const xmlChar*>(all.c_str()));
  return true;
}

using XmlTree = std::unique_ptr<xmlDoc, XmlRelease>;

XmlTree readXml(std::string_view text) {
  constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  return XmlTree(
      xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, kOptions));
}

// What a manifest links to may be a row of periods without a root: it is given one.
XmlTree readManifest(std::string_view text) {
  XmlTree tree = readXml(text);
  if (tree == nullptr && text.find("Period") != std::string_view::npos) {
    tree = readXml(std::string(kRootStart).append(text).append(kRootEnd));
  }
  return tree;
}

// What is linked to has no declaration either: the demuxer puts periods into a root of its own.
std::string writeManifest(xmlDoc* tree) {
  xmlNode* const root = xmlDocGetRootElement(tree);
  if (g_str_equal(chars(root->name), kManifest) == TRUE) {
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemory(tree, &text, &size);
    const std::unique_ptr<xmlChar, XmlRelease> owner(text);
    return {chars(text), static_cast<std::size_t>(size)};
  }
  const bool is_row = g_str_equal(chars(root->name), kRoot) == TRUE;
  const std::unique_ptr<xmlBuffer, XmlRelease> buffer(xmlBufferCreate());
  for (xmlNode* node = is_row ? root->children : root; node != nullptr; node = node->next) {
    xmlNodeDump(buffer.get(), tree, node, 0, 0);
  }
  return {chars(xmlBufferContent(buffer.get())),
          static_cast<std::size_t>(xmlBufferLength(buffer.get()))};
}

// Nothing when there is nothing to repair.
std::optional<std::string> repair(xmlDoc* tree) {
  xmlNode* const root = xmlDocGetRootElement(tree);
  if (root == nullptr) {
    return std::nullopt;
  }
  std::vector<xmlNode*> found;
  findUnknownText(root, &found);
  const bool is_indexed =
      g_str_equal(chars(root->name), kManifest) == TRUE && addIndexProfile(root);
  const bool is_bounded = HeaderRanges::bound(root);
  if (found.empty() && !is_indexed && !is_bounded) {
    return std::nullopt;
  }
  for (xmlNode* representation : found) {
    xmlUnlinkNode(representation);
    xmlFreeNode(representation);
  }
  return writeManifest(tree);
}

}  // namespace

bool isSafePlaylist(std::string_view playlist) {
  bool is_media_playlist = false;
  bool has_usable_length = false;
  while (!playlist.empty()) {
    const std::size_t end = playlist.find_first_of("\r\n");
    const std::string_view line = playlist.substr(0, end);
    playlist.remove_prefix(end == std::string_view::npos ? playlist.size() : end + 1);
    if (line.substr(0, kSegment.size()) == kSegment) {
      is_media_playlist = true;
      has_usable_length = isUsableLength(line.substr(kSegment.size()));
    } else if (!line.empty() && line[0] != '#' && has_usable_length) {
      return true;
    }
  }
  return !is_media_playlist;
}

std::optional<std::string> repairedManifest(std::string_view manifest) {
  const XmlTree tree = readManifest(manifest);
  return tree == nullptr ? std::nullopt : repair(tree.get());
}

std::optional<std::string> safeDocument(std::string document, HeaderRanges* headers) {
  if (document.empty() || document.size() > kMaxPlaylistSize || !isSafePlaylist(document)) {
    return std::nullopt;
  }
  const XmlTree tree = startsWith(document, kPlaylist) ? nullptr : readManifest(document);
  const xmlNode* root = tree == nullptr ? nullptr : xmlDocGetRootElement(tree.get());
  if (root == nullptr) {
    return document;
  }
  if (!hasUsableLengths(root)) {
    return std::nullopt;
  }
  std::optional<std::string> rest = repair(tree.get());
  HeaderRanges unused;
  if (!(headers == nullptr ? unused : *headers).add(root)) {
    return std::nullopt;
  }
  return rest ? std::move(rest) : std::move(document);
}

// Addresses of namespaces and schemas are no places.
bool namesServer(std::string_view playlist) {
  const bool is_manifest = playlist.find("<MPD") != std::string_view::npos;
  for (const char* scheme : {"http://", "https://"}) {
    std::size_t place = playlist.find(scheme);
    for (; place != std::string_view::npos; place = playlist.find(scheme, place + 1)) {
      const std::string_view before = playlist.substr(0, place);
      const std::size_t tag = before.find_last_of('<');
      const bool is_base = tag != std::string_view::npos &&
                           before.substr(tag, kBase.size()) == kBase &&
                           before.find('>', tag) != std::string_view::npos;
      const bool is_attribute = beginsValueOf(before, kPlaces);
      if (!is_manifest || is_base || is_attribute) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace vexa_gst
