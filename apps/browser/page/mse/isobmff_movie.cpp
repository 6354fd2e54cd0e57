#include "apps/browser/page/mse/isobmff_movie.h"

#include <algorithm>
#include <limits>

namespace browser::mse {
namespace {

constexpr uint32_t kVideoHandler = boxType("vide");
constexpr uint32_t kAudioHandler = boxType("soun");

// Version and flags of a full box.
uint8_t readVersion(ByteReader* reader) {
  const uint8_t version = reader->u8();
  reader->skip(3);
  return version;
}

// A time or duration, whose width depends on the version of its box.
uint64_t readTime(ByteReader* reader, uint8_t version) {
  return version == 1 ? reader->u64() : reader->u32();
}

bool isUnknown(uint64_t duration, uint8_t version) {
  return duration == (version == 1 ? std::numeric_limits<uint64_t>::max()
                                   : std::numeric_limits<uint32_t>::max());
}

struct MovieTimes {
  uint32_t timescale = 0;
  uint64_t duration = 0;
  uint64_t fragment_duration = 0;
};

bool parseMovieHeader(ByteReader body, MovieTimes* times) {
  const uint8_t version = readVersion(&body);
  body.skip(version == 1 ? 16 : 8);
  times->timescale = body.u32();
  const uint64_t duration = readTime(&body, version);
  times->duration = isUnknown(duration, version) ? 0 : duration;
  return body.ok() && times->timescale != 0;
}

bool parseTrackHeader(ByteReader body, MovieTrack* track) {
  const uint8_t version = readVersion(&body);
  body.skip(version == 1 ? 16 : 8);
  track->id = body.u32();
  return body.ok() && track->id != 0;
}

// The language is three letters of five bits, each counted from 0x60.
bool parseMediaHeader(ByteReader body, MovieTrack* track) {
  const uint8_t version = readVersion(&body);
  body.skip(version == 1 ? 16 : 8);
  track->timescale = body.u32();
  readTime(&body, version);
  const unsigned letters = body.u16();
  for (const unsigned shift : {10u, 5u, 0u}) {
    const char letter = static_cast<char>((letters >> shift & 31) + 0x60);
    if (letter < 'a' || letter > 'z') {
      track->language.clear();
      break;
    }
    track->language += letter;
  }
  return body.ok() && track->timescale != 0;
}

void parseHandler(ByteReader body, MovieTrack* track) {
  body.skip(8);
  const uint32_t handler = body.u32();
  track->is_media = handler == kVideoHandler || handler == kAudioHandler;
  track->kind = handler == kAudioHandler ? StreamKind::kAudio : StreamKind::kVideo;
}

bool parseSampleTable(ByteReader body, MovieTrack* track) {
  for (Box box; nextBox(&body, &box);) {
    if (box.type != boxType("stsd")) {
      continue;
    }
    box.body.skip(
        8);  // version, flags and the number of entries, which their box ends all the same
    for (Box entry; nextBox(&box.body, &entry);) {
      track->entries.emplace_back();
      if (!parseSampleEntry(track->kind, entry, &track->entries.back())) {
        return false;
      }
    }
    return box.body.ok();
  }
  return body.ok();
}

bool parseMedia(ByteReader body, MovieTrack* track) {
  ByteReader sample_table;
  for (Box box; nextBox(&body, &box);) {
    if (box.type == boxType("mdhd") && !parseMediaHeader(box.body, track)) {
      return false;
    }
    if (box.type == boxType("hdlr")) {
      parseHandler(box.body, track);
    }
    if (box.type == boxType("minf")) {
      for (Box inner; nextBox(&box.body, &inner);) {
        if (inner.type == boxType("stbl")) {
          sample_table = inner.body;
        }
      }
    }
  }
  return body.ok() && (!track->is_media || parseSampleTable(sample_table, track));
}

// Empty edits delay the presentation; the first one that shows media says where in the media it
// begins. Later edits have no meaning in a stream that is put together by segments.
void parseEdits(ByteReader body, uint32_t movie_timescale, MovieTrack* track) {
  Box list;
  if (!nextBox(&body, &list) || list.type != boxType("elst") || track->timescale == 0 ||
      movie_timescale == 0) {
    return;
  }
  const uint8_t version = readVersion(&list.body);
  list.body.skip(4);
  while (list.body.left() > 0) {
    const uint64_t duration = readTime(&list.body, version);
    const int64_t media_time = version == 1 ? static_cast<int64_t>(list.body.u64())
                                            : static_cast<int32_t>(list.body.u32());
    list.body.skip(4);
    if (!list.body.ok()) {
      return;
    }
    if (media_time >= 0) {
      track->shift += static_cast<double>(media_time) / track->timescale;
      return;
    }
    track->shift -= static_cast<double>(duration) / movie_timescale;
  }
}

bool parseTrack(ByteReader body, uint32_t movie_timescale, Movie* movie) {
  MovieTrack track;
  ByteReader edits;
  bool has_header = false;
  for (Box box; nextBox(&body, &box);) {
    if (box.type == boxType("tkhd")) {
      has_header = parseTrackHeader(box.body, &track);
    }
    if (box.type == boxType("edts")) {
      edits = box.body;
    }
    if (box.type == boxType("mdia") && !parseMedia(box.body, &track)) {
      return false;
    }
  }
  if (!body.ok() || !has_header) {
    return false;
  }
  if (track.is_media) {
    parseEdits(edits, movie_timescale, &track);
    movie->tracks.push_back(std::move(track));
  }
  return true;
}

bool parseExtends(ByteReader body, Movie* movie, MovieTimes* times) {
  for (Box box; nextBox(&body, &box);) {
    const uint8_t version = readVersion(&box.body);
    if (box.type == boxType("mehd")) {
      times->fragment_duration = readTime(&box.body, version);
    }
    if (box.type != boxType("trex")) {
      continue;
    }
    const uint32_t id = box.body.u32();
    for (MovieTrack& track : movie->tracks) {
      if (track.id == id) {
        track.is_extended = true;
        track.default_entry = box.body.u32();
        track.default_duration = box.body.u32();
        track.default_size = box.body.u32();
        track.default_flags = box.body.u32();
      }
    }
    if (!box.body.ok()) {
      return false;
    }
  }
  return body.ok();
}

}  // namespace

bool nextBox(ByteReader* reader, Box* box) {
  if (reader->left() == 0) {
    return false;
  }
  uint64_t size = reader->u32();
  box->type = reader->u32();
  uint64_t header = 8;
  if (size == 1) {
    size = reader->u64();
    header = 16;
  }
  if (size == 0) {  // up to the end of what holds it
    size = reader->left() + header;
  }
  if (!reader->ok() || size < header || size - header > reader->left()) {
    reader->skip(reader->left() + 1);
    return false;
  }
  box->body = reader->part(static_cast<size_t>(size - header));
  return true;
}

bool parseMovie(ByteReader body, Movie* movie) {
  MovieTimes times;
  ByteReader extends;
  bool is_fragmented = false;
  for (Box box; nextBox(&body, &box);) {
    if (box.type == boxType("mvhd") && !parseMovieHeader(box.body, &times)) {
      return false;
    }
    if (box.type == boxType("trak") && !parseTrack(box.body, times.timescale, movie)) {
      return false;
    }
    if (box.type == boxType("mvex")) {
      is_fragmented = true;
      extends = box.body;
    }
  }
  if (!body.ok() || times.timescale == 0 || !is_fragmented ||
      !parseExtends(extends, movie, &times)) {
    return false;
  }
  const uint64_t duration = times.fragment_duration != 0 ? times.fragment_duration : times.duration;
  movie->duration = static_cast<double>(duration) / times.timescale;
  return std::all_of(movie->tracks.begin(), movie->tracks.end(), [](const MovieTrack& track) {
    return track.is_extended && track.timescale != 0 && !track.entries.empty();
  });
}

}  // namespace browser::mse
