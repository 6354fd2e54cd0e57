#include "apps/browser/page/mse/isobmff_fragment.h"

#include <algorithm>

#include "apps/browser/page/mse/segment_parser.h"

namespace browser::mse {
namespace {

// A run may claim any number of samples without a byte for each.
constexpr size_t kMaxSamples = 1 << 16;

// Track fragments and runs carry flags that say which fields follow.
enum HeaderFlag : uint32_t {
  kBaseDataOffset = 0x000001,
  kSampleEntry = 0x000002,
  kDefaultDuration = 0x000008,
  kDefaultSize = 0x000010,
  kDefaultFlags = 0x000020,
  kBaseIsFragment = 0x020000,
};
enum RunFlag : uint32_t {
  kDataOffset = 0x000001,
  kFirstFlags = 0x000004,
  kDuration = 0x000100,
  kSize = 0x000200,
  kFlags = 0x000400,
  kCompositionOffset = 0x000800,
};

constexpr uint32_t kIsNotSync = 0x00010000;

// One `traf`: its defaults, and where its next sample is and when.
struct TrackFragment {
  size_t track = 0;
  size_t entry = 0;
  uint32_t duration = 0;
  uint32_t size = 0;
  uint32_t flags = 0;
  uint64_t base = 0;  // what data offsets count from
  uint64_t data = 0;
  uint64_t decode_time = 0;
};

class FragmentReader {
 public:
  FragmentReader(const Movie& movie, uint64_t start, std::vector<uint64_t>* decode_ends,
                 std::vector<Sample>* samples)
      : movie_(movie),
        start_(start),
        data_(start),
        decode_ends_(*decode_ends),
        samples_(*samples) {}

  // Tracks that are neither video nor audio are passed over.
  bool readTrack(ByteReader body) {
    TrackFragment fragment;
    bool is_media = false;
    for (Box box; nextBox(&body, &box);) {
      if (box.type == boxType("tfhd") && !readHeader(box.body, &fragment, &is_media)) {
        return false;
      }
      if (!is_media) {
        continue;
      }
      if (box.type == boxType("tfdt")) {
        const uint8_t version = box.body.u8();
        box.body.skip(3);
        fragment.decode_time = version == 1 ? box.body.u64() : box.body.u32();
      }
      if (box.type == boxType("trun") && !readRun(box.body, &fragment)) {
        return false;
      }
      if (!box.body.ok()) {
        return false;
      }
    }
    if (is_media) {
      decode_ends_[fragment.track] = fragment.decode_time;
      data_ = fragment.data;
    }
    return body.ok();
  }

 private:
  bool readHeader(ByteReader body, TrackFragment* fragment, bool* is_media) {
    const uint32_t flags = body.u32() & 0xFFFFFF;
    const uint32_t id = body.u32();
    const auto track = std::find_if(movie_.tracks.begin(), movie_.tracks.end(),
                                    [id](const MovieTrack& each) { return each.id == id; });
    if (!body.ok() || (flags & kBaseDataOffset) != 0) {
      return false;
    }
    *is_media = track != movie_.tracks.end();
    if (!*is_media) {
      return true;
    }
    const auto field = [&](HeaderFlag flag, uint32_t otherwise) {
      return (flags & flag) != 0 ? body.u32() : otherwise;
    };
    fragment->track = static_cast<size_t>(track - movie_.tracks.begin());
    const uint32_t entry = field(kSampleEntry, track->default_entry);
    fragment->duration = field(kDefaultDuration, track->default_duration);
    fragment->size = field(kDefaultSize, track->default_size);
    fragment->flags = field(kDefaultFlags, track->default_flags);
    fragment->base = (flags & kBaseIsFragment) != 0 ? start_ : data_;
    fragment->data = fragment->base;
    fragment->decode_time = decode_ends_[fragment->track];
    if (!body.ok() || entry == 0 || entry > track->entries.size()) {
      return false;
    }
    fragment->entry = entry - 1;
    return true;
  }

  bool readRun(ByteReader body, TrackFragment* fragment) {
    const uint32_t version_and_flags = body.u32();
    const uint32_t flags = version_and_flags & 0xFFFFFF;
    const bool is_signed = version_and_flags >> 24 != 0;
    const uint32_t count = body.u32();
    if ((flags & kDataOffset) != 0) {
      const int64_t offset = static_cast<int32_t>(body.u32());
      fragment->data = fragment->base + static_cast<uint64_t>(offset);
    }
    const uint32_t first_flags = (flags & kFirstFlags) != 0 ? body.u32() : 0;
    if (!body.ok() || count > kMaxSamples - samples_.size()) {
      return false;
    }
    for (uint32_t i = 0; i < count && body.ok(); ++i) {
      const auto field = [&](RunFlag flag, uint32_t otherwise) {
        return (flags & flag) != 0 ? body.u32() : otherwise;
      };
      const uint32_t duration = field(kDuration, fragment->duration);
      const uint32_t size = field(kSize, fragment->size);
      uint32_t sample_flags = field(kFlags, fragment->flags);
      if (i == 0 && (flags & kFirstFlags) != 0) {
        sample_flags = first_flags;
      }
      const uint32_t composition = field(kCompositionOffset, 0);
      if (size > kMaxPiece) {
        return false;
      }
      addSample(fragment, duration, size, sample_flags,
                is_signed ? static_cast<int32_t>(composition) : int64_t{composition});
    }
    return body.ok();
  }

  void addSample(TrackFragment* fragment, uint32_t duration, uint32_t size, uint32_t flags,
                 int64_t composition) {
    const MovieTrack& track = movie_.tracks[fragment->track];
    const double scale = track.timescale;
    Sample sample;
    sample.track = fragment->track;
    sample.entry = fragment->entry;
    sample.offset = fragment->data;
    sample.size = size;
    sample.decode_time = static_cast<double>(fragment->decode_time) / scale - track.shift;
    sample.presentation_time = sample.decode_time + static_cast<double>(composition) / scale;
    sample.duration = duration / scale;
    sample.is_key = track.kind == StreamKind::kAudio || (flags & kIsNotSync) == 0;
    samples_.push_back(sample);
    fragment->data += size;
    fragment->decode_time += duration;
  }

  const Movie& movie_;
  const uint64_t start_;
  uint64_t data_;  // where the samples of the last track fragment ended
  std::vector<uint64_t>& decode_ends_;
  std::vector<Sample>& samples_;
};

}  // namespace

bool parseFragment(ByteReader body, uint64_t start, const Movie& movie,
                   std::vector<uint64_t>* decode_ends, std::vector<Sample>* samples) {
  FragmentReader reader(movie, start, decode_ends, samples);
  for (Box box; nextBox(&body, &box);) {
    if (box.type == boxType("traf") && !reader.readTrack(box.body)) {
      return false;
    }
  }
  // Samples of one track keep their order, which is the one of decoding.
  std::stable_sort(samples->begin(), samples->end(),
                   [](const Sample& a, const Sample& b) { return a.offset < b.offset; });
  return body.ok();
}

}  // namespace browser::mse
