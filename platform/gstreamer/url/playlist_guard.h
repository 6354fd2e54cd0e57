// Keeps playlists and manifests from the framework that it cannot take.
#ifndef PLATFORM_GSTREAMER_URL_PLAYLIST_GUARD_H_
#define PLATFORM_GSTREAMER_URL_PLAYLIST_GUARD_H_

#include <gst/gst.h>

#include <string_view>

namespace vexa_gst {

// The largest playlist or manifest that is parsed. Unit: bytes.
constexpr std::size_t kMaxPlaylistSize = std::size_t{16} * 1024 * 1024;

// Looks at what `demuxer`, a demuxer of segmented media, is given to parse. One that is too large,
// or that would end the process, does not reach it: the demuxer posts an error instead.
void guardPlaylist(GstElement* demuxer);

// False for a media playlist of HLS without a single segment of a usable length: hlsdemux2 of
// GStreamer 1.22 crashes on it.
bool isSafePlaylist(std::string_view playlist);

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_PLAYLIST_GUARD_H_
