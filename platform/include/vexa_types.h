// Types that both media engines and the library share.
//
// Every enumeration of the platform contract has the fixed underlying type int32_t: values outside
// the enumerators may cross the interface in either direction and stay defined.
#ifndef PLATFORM_INCLUDE_VEXA_TYPES_H_
#define PLATFORM_INCLUDE_VEXA_TYPES_H_

#include <cstddef>
#include <cstdint>

// A rectangle on the screen plane.
// Unit: pixels of the 1280x720 graphics plane, origin at the top left; `x` and `y` may be negative.
struct VexaRect {
  int32_t x;
  int32_t y;
  int32_t w;
  int32_t h;
};

static_assert(sizeof(VexaRect) == 16, "four packed 32-bit words");
static_assert(offsetof(VexaRect, x) == 0 && offsetof(VexaRect, y) == 4);
static_assert(offsetof(VexaRect, w) == 8 && offsetof(VexaRect, h) == 12);

// Why an engine gave up. The library answers each with the error code that the A/V control object
// of the Open IPTV Forum's Declarative Application Environment defines for it.
enum VexaMediaError_e : int32_t {
  VEXA_MEDIA_ERROR_NONE = 0,
  VEXA_MEDIA_ERROR_CONNECTION = 1,            // cannot connect, or the connection was lost
  VEXA_MEDIA_ERROR_FORMAT = 2,                // container or codec that the engine cannot handle
  VEXA_MEDIA_ERROR_CONTENT = 3,               // content corrupt or invalid
  VEXA_MEDIA_ERROR_NOT_FOUND = 4,             // content not available: not found
  VEXA_MEDIA_ERROR_NOT_PERMITTED = 5,         // content not available: not permitted
  VEXA_MEDIA_ERROR_POSITION_UNAVAILABLE = 6,  // content not available at the asked position
  VEXA_MEDIA_ERROR_RESOURCES = 7,             // out of decoders, memory or other resources
};

// A second opinion on an error. Only the value 2 means something to the library: the listener
// receives it as the flag 1; every other value arrives as 0.
enum VexaMediaSubError_e : int32_t {
  VEXA_MEDIA_SUB_ERROR_NONE = 0,
  VEXA_MEDIA_SUB_ERROR_FLAGGED = 2,
};

#endif  // PLATFORM_INCLUDE_VEXA_TYPES_H_
