// The boxes of a fragmented ISO base media file (ISO/IEC 14496-12): what `moov` says about tracks.
#ifndef APPS_BROWSER_PAGE_MSE_ISOBMFF_MOVIE_H_
#define APPS_BROWSER_PAGE_MSE_ISOBMFF_MOVIE_H_

#include <vector>

#include "apps/browser/page/mse/byte_reader.h"
#include "apps/browser/page/mse/coded_frame.h"
#include "apps/browser/page/mse/frame_converter.h"

namespace browser::mse {

constexpr uint32_t boxType(const char (&name)[5]) {
  uint32_t type = 0;
  for (int i = 0; i < 4; ++i) {
    type = type << 8 | static_cast<uint8_t>(name[i]);
  }
  return type;
}

struct Box {
  uint32_t type = 0;
  ByteReader body;
};

// Takes the next box out of the ones that `reader` holds. False at the end, and when the box
// doesn't fit, which makes the reader bad.
bool nextBox(ByteReader* reader, Box* box);

struct SampleEntry {
  DescriptionPtr description;
  FrameConverter converter;
};

struct MovieTrack {
  uint32_t id = 0;
  uint32_t timescale = 0;  // never 0 in a track that was kept
  std::string language;
  double shift = 0;       // what an edit list takes off every presentation time. Unit: seconds
  bool is_media = false;  // video or audio
  StreamKind kind = StreamKind::kVideo;
  std::vector<SampleEntry> entries;  // never empty in a track that was kept
  // Defaults of `trex`.
  bool is_extended = false;
  uint32_t default_entry = 1;
  uint32_t default_duration = 0;
  uint32_t default_size = 0;
  uint32_t default_flags = 0;
};

struct Movie {
  double duration = 0;             // Unit: seconds; 0: unknown
  std::vector<MovieTrack> tracks;  // video and audio
};

// Reads the body of a `moov` box. False when it is broken, or not of a fragmented file.
bool parseMovie(ByteReader body, Movie* movie);

// Reads an entry of `stsd` of a video or audio track (isobmff_entry.cpp). An entry of a codec that
// the library does not play has codec 0. False when it is broken.
bool parseSampleEntry(StreamKind kind, const Box& box, SampleEntry* entry);

}  // namespace browser::mse

#endif  // APPS_BROWSER_PAGE_MSE_ISOBMFF_MOVIE_H_
