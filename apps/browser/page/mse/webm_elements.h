// EBML elements of WebM, and what the headers of a file say about its tracks.
#ifndef APPS_BROWSER_PAGE_MSE_WEBM_ELEMENTS_H_
#define APPS_BROWSER_PAGE_MSE_WEBM_ELEMENTS_H_

#include <vector>

#include "apps/browser/page/mse/byte_reader.h"
#include "apps/browser/page/mse/coded_frame.h"

namespace browser::mse {

enum class WebmId : uint32_t {
  kHeader = 0x1A45DFA3,
  kSegment = 0x18538067,
  kInfo = 0x1549A966,
  kTracks = 0x1654AE6B,
  kCluster = 0x1F43B675,
  kCues = 0x1C53BB6B,
  kSeekHead = 0x114D9B74,
  kTags = 0x1254C367,
  kChapters = 0x1043A770,
  kAttachments = 0x1941A469,
  kVoid = 0xEC,
  kChecksum = 0xBF,
  kTimecodeScale = 0x2AD7B1,
  kDuration = 0x4489,
  kTrackEntry = 0xAE,
  kTrackNumber = 0xD7,
  kTrackType = 0x83,
  kCodecId = 0x86,
  kLanguage = 0x22B59C,
  kDefaultDuration = 0x23E383,
  kContentEncodings = 0x6D80,
  kVideo = 0xE0,
  kPixelWidth = 0xB0,
  kPixelHeight = 0xBA,
  kAudio = 0xE1,
  kSamplingFrequency = 0xB5,
  kChannels = 0x9F,
  kTimecode = 0xE7,
  kSimpleBlock = 0xA3,
  kBlockGroup = 0xA0,
  kBlock = 0xA1,
  kBlockDuration = 0x9B,
  kReferenceBlock = 0xFB,
};

constexpr uint64_t kUnknownSize = UINT64_MAX;

struct WebmHeader {
  WebmId id = WebmId::kVoid;
  uint64_t size = 0;  // of the body
};

// Reads a number whose first byte says how long it is, up to 8 bytes; all ones is `kUnknownSize`.
uint64_t readVariable(ByteReader* reader);

// The header of the next element. The reader is bad afterwards when not all of it was there.
WebmHeader readElement(ByteReader* reader);

struct WebmElement {
  WebmId id = WebmId::kVoid;
  ByteReader body;
};

// Takes the next element out of the ones that `reader` holds. False at the end, and when the
// element doesn't fit, which makes the reader bad.
bool nextElement(ByteReader* reader, WebmElement* element);

// The values of elements: an unsigned number, a floating-point number, a text.
uint64_t unsignedValue(ByteReader body);
double floatValue(ByteReader body);
std::string textValue(ByteReader body);

struct WebmInfo {
  double scale = 0.001;  // Unit: seconds a tick
  double duration = 0;   // Unit: seconds; 0: unknown
};
bool parseInfo(ByteReader body, WebmInfo* info);

struct WebmTrack {
  uint64_t number = 0;
  TrackInfo info;
  double default_duration = 0;  // of a frame. Unit: seconds; 0: unknown
};

// Keeps video and audio. A track that the library does not play has codec 0.
bool parseTracks(ByteReader body, std::vector<WebmTrack>* tracks);

}  // namespace browser::mse

#endif  // APPS_BROWSER_PAGE_MSE_WEBM_ELEMENTS_H_
