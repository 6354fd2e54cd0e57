// What crosses the library's borders: one row for every function, slot and callback.
//
// The recorder marshals by these rows, and every tool names, compares and replays by them. A row's
// place in the table is its number in a trace: rows are appended, never moved.
#ifndef TRACE_SCHEMA_H_
#define TRACE_SCHEMA_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace trace {

// Who calls whom.
enum class Side : uint8_t {
  kBrowser,   // the browser calls the library
  kListener,  // the library calls the browser
  kEngine,    // the library calls the platform
  kCallback,  // the platform calls the library
  kLog,       // a line; nothing is called
};

// How a parameter is written. The comment names the C++ type.
enum Kind : uint8_t {
  kInt,          // every integer, enumeration and bool, also by const reference
  kReal,         // double
  kText,         // const char*, or const std::string&
  kUrl,          // a text that may hold a user and a password
  kMessage,      // a text of the DRM agent's: custom data is a secret
  kCustomData,   // a text that is a secret
  kBytes,        // pointer; `ref` is the parameter with the size
  kRequest,      // the same, a licence request
  kAnswer,       // the same, a licence server's answer
  kFrame,        // the same, media: its size and checksum
  kObject,       // an address that is looked up, never read
  kPlayerId,     // the low 32 bits of a player's address
  kPresence,     // a pointer that is null or not
  kRect,         // const VexaRect* or const VexaRect&
  kRecord,       // a record with a row in kRecords; `ref` is that row
  kKeyStatuses,  // const VexaDrmKeyID_t*; `ref` is the count, the statuses follow
  kParamData,    // const void* by the parameter type `ref`; the size follows
  kCallbacks,    // a table of callbacks: which places are not null, and its context
  // What the callee writes; recorded when the call has returned.
  kOutInt,           // int*, unsigned int*, int&
  kOutReal,          // double*
  kOutRange,         // double* with room for two
  kOutObject,        // void**
  kOutText,          // char* of the capacity `ref`, terminated
  kOutBuffer,        // char* whose length is in the int* `ref`
  kOutLength,        // int*: the capacity in, the length out
  kOutRect,          // VexaRect*
  kOutTrack,         // VexaMediaPlayerTrackInfo_t*
  kOutBrowserTrack,  // void* to a track record of the kind `ref`
  kOutParamData,     // void* to doubles by the parameter type `ref`
  kOutUrl,           // std::string&
  kOutCustomData,    // std::string&, a secret
  kOutTextPointer,   // const char**
  kOutNames,         // char* with room for a list of modules
  kNothing,          // as a result: void
};

// What an address is the address of. Listeners of both kinds share a class.
enum class Class : uint8_t {
  kNone,
  kPlayer,
  kSink,
  kAgent,
  kArbiter,
  kListener,
  kEngine,
  kMseEngine,
  kDrmSystem,
  kSession,
};

struct Param {
  const char* name = nullptr;
  Kind kind = kNothing;
  Class of = Class::kNone;  // of an address
  int8_t ref = -1;          // another parameter that this one is read by

  constexpr bool isOut() const { return kind >= kOutInt && kind <= kOutNames; }
};

inline constexpr std::size_t kMaxParams = 10;

struct Point {
  const char* name;
  Side side;
  Param result;
  Param params[kMaxParams];

  constexpr std::size_t count() const {
    std::size_t n = 0;
    while (n < kMaxParams && params[n].name != nullptr) {
      ++n;
    }
    return n;
  }
};

// The names of the fields of records, in the order in which they are written.
struct RecordRow {
  const char* name;
  const char* fields[14];
};

inline constexpr RecordRow kRecords[] = {
    {"init", {"gst_debug", "log_path", "word6", "log_level"}},
    {"meta_data", {"type", "duration", "width", "height", "pixel_aspect_ratio"}},
    {"text_cue_track", {"index", "kind", "id", "language", "label", "mode", "dispatch_type"}},
    {"text_cue", {"index", "id", "start", "end", "data"}},
    {"frame", {"type", "data", "timestamp"}},
    {"track",
     {"text", "pixel_aspect_ratio", "language", "audio_description", "audio_channels",
      "hearing_impaired", "kind", "label", "extra1", "extra2", "extra3", "selected", "width",
      "height"}},
    {"browser_track",
     {"index", "kind", "type", "selected", "text", "extra1", "extra2", "extra3", "a", "b",
      "language", "label"}},
    {"subtitle", {"url", "kind", "label", "language"}},
};

enum RecordNumber : int8_t {
  kInitRecord,
  kMetaDataRecord,
  kCueTrackRecord,
  kCueRecord,
  kFrameRecord,
  kTrackRecord,
  kBrowserTrackRecord,
  kSubtitleRecord,
};

#include "trace/schema_rows.inc"

inline constexpr std::size_t kPointCount = sizeof(kPoints) / sizeof(kPoints[0]);

// The number of a row by its name; at compile time an unknown name does not compile.
constexpr std::size_t pointNumber(std::string_view name) {
  std::size_t i = 0;
  while (i < kPointCount && name != kPoints[i].name) {
    ++i;
  }
  return i < kPointCount ? i : throw "no such point";
}

}  // namespace trace

#endif  // TRACE_SCHEMA_H_
