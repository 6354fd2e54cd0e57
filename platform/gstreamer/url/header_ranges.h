// Where the files of a DASH manifest have their headers and indices.
#ifndef PLATFORM_GSTREAMER_URL_HEADER_RANGES_H_
#define PLATFORM_GSTREAMER_URL_HEADER_RANGES_H_

#include <libxml/tree.h>

#include <cstdint>
#include <unordered_set>

#include "base/mutex.h"

namespace vexa_gst {

// dashdemux2 of GStreamer 1.22 asserts, after a seek in a file with an index, that no media comes
// with its header or its index. Which replies these are shows by the ranges of their requests.
// Thread: any.
class HeaderRanges {
 public:
  // Gives the headers of files with an index a range that have none. True when something below
  // `element` has been changed.
  static bool bound(xmlNode* element);

  // Takes over the ranges of a manifest, or of a part that one links to. False: the demuxer must
  // not see it, because the range of an index has no end, or there are too many.
  bool add(const xmlNode* root);

  // True when a request whose range ends with the byte `last` is for a header or an index.
  bool hasEnd(std::uint64_t last);

 private:
  bool take(const xmlNode* element) VEXA_REQUIRES(mutex_);

  vexa::Mutex mutex_;
  std::unordered_set<std::uint64_t> ends_ VEXA_GUARDED_BY(mutex_);
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_HEADER_RANGES_H_
