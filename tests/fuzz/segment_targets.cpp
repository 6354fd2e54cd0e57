#include "tests/fuzz/segment_targets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "apps/browser/page/mse/source_buffer.h"

namespace {

using browser::mse::Container;
using browser::mse::SourceBuffer;
using browser::mse::TimeRange;

void demand(bool kept, const char* promise) {
  if (!kept) {
    fprintf(stderr, "broken promise: %s\n", promise);
    abort();
  }
}

// Frames of a stream, by what they are and when.
struct Notes final : browser::mse::SegmentReceiver {
  std::vector<double> text;

  bool onInitSegment(const browser::mse::InitSegment& segment) override {
    text.push_back(segment.duration);
    for (const browser::mse::TrackInfo& track : segment.tracks) {
      text.push_back(track.id);
      text.push_back(track.description->codec);
    }
    return true;
  }

  void onFrame(size_t track, browser::mse::CodedFrame frame) override {
    demand(std::isfinite(frame.presentation_time) && frame.duration >= 0, "times are numbers");
    demand(!frame.bytes.empty(), "no frame is empty");
    text.insert(text.end(), {static_cast<double>(track), frame.presentation_time, frame.decode_time,
                             static_cast<double>(frame.bytes.size())});
  }
};

Notes parsed(Container container, const uint8_t* data, size_t size, size_t piece) {
  const auto parser = browser::mse::makeSegmentParser(container);
  Notes notes;
  for (size_t at = 0; at < size; at += std::min(piece, size - at)) {
    const std::vector<uint8_t> part(data + at, data + at + std::min(piece, size - at));
    if (!parser->parse(part.data(), part.size(), &notes)) {
      return notes;
    }
  }
  parser->reset(&notes);
  return notes;
}

}  // namespace

void fuzzSegments(const uint8_t* data, size_t size) {
  if (size < 2) {
    return;
  }
  const auto container = static_cast<Container>(data[0] % 4);
  const size_t piece = data[1] + size_t{1};
  data += 2;
  size -= 2;
  demand(parsed(container, data, size, size).text == parsed(container, data, size, piece).text,
         "pieces make no difference");

  SourceBuffer buffer({container, true, true});
  buffer.setMode(piece % 2 == 0);
  buffer.setTimestampOffset(static_cast<double>(piece) - 100);
  for (size_t at = 0; at < size; at += std::min(piece, size - at)) {
    if (buffer.append(data + at, std::min(piece, size - at)).is_broken) {
      buffer.resetParser();
    }
    if (at % 3 == 0) {
      buffer.remove(static_cast<double>(at % 7), static_cast<double>(at % 7) + 1);
    }
  }
  double last = -1;
  for (const TimeRange& range : buffer.buffered(true)) {
    demand(range.start > last && range.end > range.start, "ranges are in order");
    demand(range.start >= -1e-5, "nothing before the append window");
    last = range.end;
  }
  demand(buffer.makeRoom(1, 1e9) || buffer.buffered(false).empty(), "room can be made");
}
