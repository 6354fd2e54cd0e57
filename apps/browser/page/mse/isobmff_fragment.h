// A movie fragment (ISO/IEC 14496-12): which samples the `moof` box promises.
#ifndef APPS_BROWSER_PAGE_MSE_ISOBMFF_FRAGMENT_H_
#define APPS_BROWSER_PAGE_MSE_ISOBMFF_FRAGMENT_H_

#include <vector>

#include "apps/browser/page/mse/isobmff_movie.h"

namespace browser::mse {

struct Sample {
  size_t track = 0;     // index in the movie
  size_t entry = 0;     // index in the track
  uint64_t offset = 0;  // of the first byte in the stream
  uint32_t size = 0;
  double presentation_time = 0;  // Unit of the three: seconds
  double decode_time = 0;
  double duration = 0;
  bool is_key = false;
};

// Reads the body of a `moof` box that begins at `start` of the stream. The samples come in the
// order of their bytes. `decode_ends` holds, by track, where its last fragment ended, for fragments
// that don't say where they begin; in units of the track, updated. False when the box is broken,
// names an unknown track, or says by absolute positions where its samples are.
bool parseFragment(ByteReader body, uint64_t start, const Movie& movie,
                   std::vector<uint64_t>* decode_ends, std::vector<Sample>* samples);

}  // namespace browser::mse

#endif  // APPS_BROWSER_PAGE_MSE_ISOBMFF_FRAGMENT_H_
