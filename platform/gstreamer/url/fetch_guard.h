// Keeps a server from filling the memory by what the framework fetches on its own.
#ifndef PLATFORM_GSTREAMER_URL_FETCH_GUARD_H_
#define PLATFORM_GSTREAMER_URL_FETCH_GUARD_H_

#include <gst/gst.h>

#include <atomic>
#include <memory>
#include <string>

#include "platform/gstreamer/url/header_ranges.h"

namespace vexa_gst {

// What requests of one pipeline refer to, for as long as they last.
struct FetchState {
  std::atomic<bool> is_over{false};
  HeaderRanges headers;
};

// What one pipeline fetches by HTTP. Nothing else of the process's traffic is touched.
//
// A demuxer of segmented media is given one document and fetches the others itself: media
// playlists, updates of manifests, what manifests link to. Each of these goes through a
// `makeDocumentConverter`, and media through a `makeLimitConverter`, that of DASH with a
// `BoxWalker`. The body of a redirection, which the HTTP library keeps as a whole, is cut short,
// whoever fetches.
//
// Where the HTTP library cannot be watched, which is logged, everything stays as it is.
//
// Thread: any.
class FetchGuard {
 public:
  FetchGuard();
  FetchGuard(const FetchGuard&) = delete;
  FetchGuard& operator=(const FetchGuard&) = delete;
  ~FetchGuard();

  // Looks at what `source`, an HTTP source with its settings made, fetches from here on.
  void watchSource(GstElement* source) const;

  // The user agent that a demuxer is to be given in place of `user_agent`: its requests are known
  // by it, and carry `user_agent` again before they are sent; none when that is empty. To be called
  // when there is a demuxer. `reads_boxes`: it looks into media itself, as that of DASH does.
  std::string demuxerAgent(const std::string& user_agent, bool reads_boxes) const;

  // The pipeline is being stopped: what is still being fetched ends with an error at its next
  // bytes.
  void close() { state_->is_over = true; }

  // Where the files of the manifests that are fetched have no media.
  HeaderRanges* headers() const { return &state_->headers; }

 private:
  const std::shared_ptr<FetchState> state_;
  void* const handle_;
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_FETCH_GUARD_H_
