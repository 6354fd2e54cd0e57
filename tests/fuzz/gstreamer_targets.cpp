#include "tests/fuzz/gstreamer_targets.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/gstreamer/drm/drm_playready.h"
#include "platform/gstreamer/drm/xml_reader.h"
#include "platform/gstreamer/mse/mse_frame.h"
#include "platform/gstreamer/url/playlist_text.h"
#include "platform/gstreamer/url/ttml.h"

namespace {

void demand(bool kept, const char* promise) {
  if (!kept) {
    fprintf(stderr, "broken promise: %s\n", promise);
    abort();
  }
}

std::string_view textOf(const uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

void checkHeader(std::string_view object) {
  const auto header = vexa_gst::readPlayReadyObject(object);
  if (!header) {
    return;
  }
  demand(header->xml.rfind("<WRMHEADER", 0) == 0, "a header begins with its element");
  for (const auto& key : header->keys) {
    static_cast<void>(vexa_gst::matches(key, {}));
  }
  const std::string request = vexa_gst::licenceRequest(*header, "<&>");
  demand(request.find("<CustomData>&lt;&amp;&gt;</CustomData>") != std::string::npos,
         "custom data is escaped");
}

}  // namespace

void fuzzProtectionBox(const uint8_t* data, std::size_t size) {
  const std::string_view boxes = textOf(data, size);
  const auto object = vexa_gst::playReadyObjectOfBoxes(boxes);
  if (object) {
    demand(object->data() >= boxes.data() &&
               object->data() + object->size() <= boxes.data() + boxes.size(),
           "the object lies in the boxes");
    checkHeader(*object);
  }
  checkHeader(boxes);
}

void fuzzLicenceAnswer(const uint8_t* data, std::size_t size) {
  const std::string_view answer = textOf(data, size);
  const auto elements = vexa_gst::readXml(answer);
  const auto keys = vexa_gst::keysOfAnswer(answer);
  demand(keys.empty() || (elements && keys.size() <= elements->size()), "a key is an element");
}

void fuzzMseFrame(const uint8_t* data, std::size_t size) {
  static const bool is_ready = gst_init_check(nullptr, nullptr, nullptr) == TRUE;
  if (!is_ready || size < 2) {
    return;
  }
  const auto& row = vexa_gst::kMseCodecs[data[0] % std::size(vexa_gst::kMseCodecs)];
  // A copy of its own size: the sanitizer sees a read beyond it.
  const std::string bytes(textOf(data + 1, size - 1));
  vexa_gst::ParsedFrame frame;
  frame.parse(row.codec, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  if (!frame.isPlausible()) {
    return;
  }
  vexa_gst::GstRef<GstCaps> caps;
  const bool is_described = frame.describe({&row, 48000, 2}, &caps);
  demand(is_described == (caps != nullptr), "a described frame has caps");
  const vexa_gst::GstRef<GstBuffer> copy = frame.copy();
  demand(gst_buffer_get_size(copy.get()) == bytes.size(), "a copy keeps the size");
}

void fuzzPlaylist(const uint8_t* data, std::size_t size) {
  // A copy of its own size: the sanitizer sees a read beyond it.
  const std::string playlist(textOf(data, size));
  const bool is_safe = vexa_gst::isSafePlaylist(playlist);
  demand(is_safe || playlist.find("#EXTINF:") != std::string::npos,
         "what is refused is a media playlist");
  demand(vexa_gst::isSafePlaylist(playlist + "\n#EXTINF:4,\na.ts\n"),
         "a segment of a usable length makes any playlist safe");
  const std::string comment = "# " + playlist.substr(0, playlist.find_first_of("\r\n"));
  demand(!vexa_gst::isSafePlaylist("#EXTINF:0,\n" + comment),
         "a length without a segment is not enough");
  demand(vexa_gst::namesServer(playlist + "http://") || playlist.find("<MPD") != std::string::npos,
         "a playlist with an address names a server");
  const auto rest = vexa_gst::repairedManifest(playlist);
  demand(!rest || !vexa_gst::repairedManifest(*rest), "nothing is left to repair in a manifest");
  const auto safe = vexa_gst::safeDocument(playlist);
  demand(!safe || vexa_gst::safeDocument(*safe) == safe, "what is safe stays as it is");
}

void fuzzTtml(const uint8_t* data, std::size_t size) {
  // A copy of its own size: the sanitizer sees a read beyond it.
  const std::string document(textOf(data, size));
  int64_t start = 0;
  for (const vexa_gst::Cue& cue :
       vexa_gst::readTtml(document).value_or(std::vector<vexa_gst::Cue>())) {
    demand(!cue.text.empty() && cue.end > cue.start, "a cue is seen");
    demand(cue.start >= start, "cues come in the order of their starts");
    start = cue.start;
  }
}
