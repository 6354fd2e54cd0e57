#include "platform/gstreamer/url/playlist_guard.h"

#include <string>
#include <utility>

#include "platform/gstreamer/base/gst_ref.h"
#include "platform/gstreamer/url/playlist_text.h"

namespace vexa_gst {

namespace {

constexpr char kHttpHeaders[] = "http-headers";
constexpr char kRequestHeaders[] = "request-headers";
constexpr char kUserAgent[] = "User-Agent";

struct Received {
  Received(GstElement* element, std::shared_ptr<const FetchGuard> guard)
      : demuxer(element), fetches(std::move(guard)) {}

  GstElement* const demuxer;  // owns the pad that owns this
  const std::shared_ptr<const FetchGuard> fetches;
  std::string user_agent;  // of the source
  bool is_hls = false;
  bool is_dash = false;
  bool is_refused = false;
  bool is_checked = false;  // of DASH, which is held back until then
  bool is_marked = false;
  std::size_t size = 0;
  std::string playlist;  // of HLS and DASH
};

void refuse(Received* received, const char* reason) {
  received->is_refused = true;
  received->playlist.clear();
  GST_ELEMENT_ERROR(received->demuxer, STREAM, DEMUX, ("The playlist is refused."), ("%s", reason));
}

GstPadProbeReturn onBuffer(Received* received, GstBuffer* buffer) {
  if (received->is_checked) {
    return GST_PAD_PROBE_OK;
  }
  received->size += gst_buffer_get_size(buffer);
  if (received->size > kMaxPlaylistSize) {
    refuse(received, "playlist or manifest larger than 16 MB");
    return GST_PAD_PROBE_DROP;
  }
  GstMapInfo map;
  if ((received->is_hls || received->is_dash) &&
      gst_buffer_map(buffer, &map, GST_MAP_READ) == TRUE) {
    received->playlist.append(reinterpret_cast<const char*>(map.data), map.size);
    gst_buffer_unmap(buffer, &map);
  }
  return received->is_dash ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

bool isLocal(GstPad* pad) {
  GstRef<GstQuery> query(gst_query_new_uri());
  if (gst_pad_peer_query(pad, query.get()) == FALSE) {
    return false;
  }
  gchar* uri = nullptr;
  gst_query_parse_uri(query.get(), &uri);
  return g_str_has_prefix(takeText(uri).c_str(), "file:") == TRUE;
}

// False: it is not to be parsed, and an error has been posted.
bool checkPlaylist(Received* received, GstPad* pad) {
  const bool is_remote = !isLocal(pad) || namesServer(received->playlist);
  auto document = safeDocument(std::exchange(received->playlist, {}), received->fetches->headers());
  if (!document && (received->is_hls || received->is_dash)) {
    refuse(received, received->is_hls ? "playlist without a segment of a usable length"
                                      : "manifest with a segment without a usable length");
    return false;
  }
  if (!is_remote) {
    received->is_refused = true;
    GST_ELEMENT_ERROR(received->demuxer, STREAM, FORMAT, ("The playlist is refused."),
                      ("the segments of local playlists and manifests must be on a server"));
    return false;
  }
  received->playlist = std::move(document).value_or("");
  return true;
}

// What was held back goes through the probe once more.
void passManifest(Received* received, GstPad* pad) {
  received->is_checked = true;
  const std::string manifest = std::exchange(received->playlist, {});
  if (!manifest.empty()) {
    gst_pad_chain(pad, gst_buffer_new_memdup(manifest.data(), manifest.size()));
  }
}

// The source shows with what it has fetched the document; the demuxer fetches others with the same.
void noteUserAgent(Received* received, GstEvent* event) {
  const GstStructure* all = gst_event_get_structure(event);
  if (all == nullptr || gst_structure_has_name(all, kHttpHeaders) == FALSE) {
    return;
  }
  const GValue* request = gst_structure_get_value(all, kRequestHeaders);
  if (request != nullptr && GST_VALUE_HOLDS_STRUCTURE(request)) {
    const char* agent = gst_structure_get_string(gst_value_get_structure(request), kUserAgent);
    received->user_agent = agent == nullptr ? "" : agent;
  }
}

// After the source's own, and after what a server may have put among its own headers.
void markFetches(Received* received, GstPad* pad) {
  received->is_marked = true;
  const std::string agent =
      received->fetches->demuxerAgent(received->user_agent, received->is_dash);
  if (agent.empty()) {
    return;
  }
  GstStructure* request =
      gst_structure_new(kRequestHeaders, kUserAgent, G_TYPE_STRING, agent.c_str(), nullptr);
  GstStructure* all =
      gst_structure_new(kHttpHeaders, kRequestHeaders, GST_TYPE_STRUCTURE, request, nullptr);
  gst_structure_free(request);
  gst_pad_send_event(pad, gst_event_new_custom(GST_EVENT_CUSTOM_DOWNSTREAM_STICKY, all));
}

GstPadProbeReturn onInput(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
  auto* const received = static_cast<Received*>(data);
  if (received->is_refused) {
    return GST_PAD_PROBE_DROP;
  }
  if ((GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) != 0) {
    return onBuffer(received, GST_PAD_PROBE_INFO_BUFFER(info));
  }
  GstEvent* const event = GST_PAD_PROBE_INFO_EVENT(info);
  if (GST_EVENT_TYPE(event) == GST_EVENT_CUSTOM_DOWNSTREAM_STICKY && !received->is_marked) {
    noteUserAgent(received, event);
  }
  if (GST_EVENT_TYPE(event) != GST_EVENT_EOS || received->is_checked) {
    return GST_PAD_PROBE_OK;
  }
  if (!checkPlaylist(received, pad)) {
    return GST_PAD_PROBE_DROP;
  }
  markFetches(received, pad);
  if (received->is_dash) {
    passManifest(received, pad);
  }
  return GST_PAD_PROBE_OK;
}

}  // namespace

void guardPlaylist(GstElement* demuxer, std::shared_ptr<const FetchGuard> fetches) {
  GstRef<GstPad> pad(gst_element_get_static_pad(demuxer, "sink"));
  if (pad == nullptr) {
    return;
  }
  auto* const received = new Received(demuxer, std::move(fetches));
  const GstElementFactory* factory = gst_element_get_factory(demuxer);
  const std::string name = factory == nullptr ? "" : GST_OBJECT_NAME(factory);
  received->is_hls = g_str_has_prefix(name.c_str(), "hlsdemux") == TRUE;
  received->is_dash = g_str_has_prefix(name.c_str(), "dashdemux") == TRUE;
  constexpr auto kInput =
      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM);
  gst_pad_add_probe(pad.get(), kInput, onInput, received,
                    [](gpointer data) { delete static_cast<Received*>(data); });
}

}  // namespace vexa_gst
