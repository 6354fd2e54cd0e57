// Looks at the playlists and manifests that demuxers of segmented media fetch on their own.
#ifndef PLATFORM_GSTREAMER_URL_FETCH_GUARD_H_
#define PLATFORM_GSTREAMER_URL_FETCH_GUARD_H_

#include <atomic>
#include <memory>
#include <string>

namespace vexa_gst {

// The fetches of one pipeline's demuxers. Such a demuxer is given one document and fetches the
// others itself: media playlists, updates of manifests, what manifests link to. Each of these goes
// through a `makeDocumentConverter`, and so does what comes with a redirection. Nothing else of the
// process's HTTP traffic is touched.
//
// Thread: any.
class FetchGuard {
 public:
  FetchGuard();
  FetchGuard(const FetchGuard&) = delete;
  FetchGuard& operator=(const FetchGuard&) = delete;
  ~FetchGuard();

  // The user agent that a demuxer is to be given in place of `user_agent`: its requests are known
  // by it, and carry `user_agent` again before they are sent; none when that is empty. To be called
  // when there is a demuxer. Returns `user_agent` itself, and warns, when the HTTP library cannot
  // be watched: nothing is looked at then.
  std::string mark(const std::string& user_agent) const;

  // The pipeline is being stopped: what is still being fetched ends with an error at its next
  // bytes.
  void close() { *is_over_ = true; }

 private:
  const std::shared_ptr<std::atomic<bool>> is_over_;
  void* const handle_;
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_FETCH_GUARD_H_
