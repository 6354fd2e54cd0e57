// Keeps playlists and manifests from the framework that it cannot take.
#ifndef PLATFORM_GSTREAMER_URL_PLAYLIST_GUARD_H_
#define PLATFORM_GSTREAMER_URL_PLAYLIST_GUARD_H_

#include <gst/gst.h>

#include <memory>

#include "platform/gstreamer/url/fetch_guard.h"

namespace vexa_gst {

// Looks at what `demuxer`, a demuxer of segmented media, is given to parse. One that is too large,
// or that would end the process, does not reach it: the demuxer posts an error instead, or gets the
// manifest without the parts that would. What it fetches afterwards is looked at by `fetches`.
void guardPlaylist(GstElement* demuxer, std::shared_ptr<const FetchGuard> fetches);

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_PLAYLIST_GUARD_H_
