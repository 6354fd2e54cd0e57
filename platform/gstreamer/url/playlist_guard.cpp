#include "platform/gstreamer/url/playlist_guard.h"

#include <cmath>
#include <string>

#include "platform/gstreamer/base/gst_ref.h"

namespace vexa_gst {

namespace {

constexpr std::string_view kSegment = "#EXTINF:";

// A length that is a number of nanoseconds, as the framework counts.
bool isUsableLength(std::string_view text) {
  const std::string terminated(text.substr(0, 64));
  const double nanoseconds =
      std::fabs(g_ascii_strtod(terminated.c_str(), nullptr)) * static_cast<double>(GST_SECOND);
  return std::isfinite(nanoseconds) && nanoseconds >= 1 &&
         nanoseconds < static_cast<double>(G_MAXINT64);
}

struct Received {
  explicit Received(GstElement* element) : demuxer(element) {}

  GstElement* const demuxer;  // owns the pad that owns this
  bool is_hls = false;
  bool is_refused = false;
  std::size_t size = 0;
  std::string playlist;  // of HLS only
};

void refuse(Received* received, const char* reason) {
  received->is_refused = true;
  received->playlist.clear();
  GST_ELEMENT_ERROR(received->demuxer, STREAM, DEMUX, ("The playlist is refused."), ("%s", reason));
}

GstPadProbeReturn onBuffer(Received* received, GstBuffer* buffer) {
  received->size += gst_buffer_get_size(buffer);
  if (received->size > kMaxPlaylistSize) {
    refuse(received, "playlist or manifest larger than 16 MB");
    return GST_PAD_PROBE_DROP;
  }
  GstMapInfo map;
  if (received->is_hls && gst_buffer_map(buffer, &map, GST_MAP_READ) == TRUE) {
    received->playlist.append(reinterpret_cast<const char*>(map.data), map.size);
    gst_buffer_unmap(buffer, &map);
  }
  return GST_PAD_PROBE_OK;
}

GstPadProbeReturn onInput(GstPad* /*pad*/, GstPadProbeInfo* info, gpointer data) {
  auto* const received = static_cast<Received*>(data);
  if (received->is_refused) {
    return GST_PAD_PROBE_DROP;
  }
  if ((GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) != 0) {
    return onBuffer(received, GST_PAD_PROBE_INFO_BUFFER(info));
  }
  const bool is_end = GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS;
  if (is_end && received->is_hls && !isSafePlaylist(received->playlist)) {
    refuse(received, "playlist without a segment of a usable length");
    return GST_PAD_PROBE_DROP;
  }
  return GST_PAD_PROBE_OK;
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

void guardPlaylist(GstElement* demuxer) {
  GstRef<GstPad> pad(gst_element_get_static_pad(demuxer, "sink"));
  if (pad == nullptr) {
    return;
  }
  auto* const received = new Received(demuxer);
  const GstElementFactory* factory = gst_element_get_factory(demuxer);
  received->is_hls =
      factory != nullptr && g_str_has_prefix(GST_OBJECT_NAME(factory), "hlsdemux") == TRUE;
  constexpr auto kInput =
      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM);
  gst_pad_add_probe(pad.get(), kInput, onInput, received,
                    [](gpointer data) { delete static_cast<Received*>(data); });
}

}  // namespace vexa_gst
