// Looks through the texts of playlists and manifests.
#ifndef PLATFORM_GSTREAMER_URL_PLAYLIST_TEXT_H_
#define PLATFORM_GSTREAMER_URL_PLAYLIST_TEXT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gstreamer/url/header_ranges.h"

namespace vexa_gst {

// The largest playlist or manifest that is parsed. Unit: bytes.
constexpr std::size_t kMaxPlaylistSize = std::size_t{16} * 1024 * 1024;

// False for a media playlist of HLS without a single segment of a usable length: hlsdemux2 of
// GStreamer 1.22 crashes on it.
bool isSafePlaylist(std::string_view playlist);

// A manifest of DASH as dashdemux2 of GStreamer 1.22 can take it. Nothing when it can take
// `manifest` itself, or when that is not well-formed.
// - Representations of text and applications that are no subtitles of a known kind are left out:
//   it ends the process on them.
// - Where each segment is found by the index of an mp4 file, the profile for that is added: in
//   others it reads no index, and fetches the whole file as one segment.
// - Headers of files with an index get a range, see `HeaderRanges`.
std::optional<std::string> repairedManifest(std::string_view manifest);

// What a demuxer may parse of a document, playlist or manifest: all of it, or a manifest with the
// repairs above. Nothing when it is empty, too large or not safe, as above, by `hasUsableLengths`
// or by `HeaderRanges::add`. `headers` gets the ranges of a manifest; null: nobody asks for them.
std::optional<std::string> safeDocument(std::string document, HeaderRanges* headers = nullptr);

// True when a playlist or manifest names a place on a server. Demuxers of segmented media fetch by
// HTTP only: a local one that names local places cannot be played.
bool namesServer(std::string_view playlist);

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_PLAYLIST_TEXT_H_
