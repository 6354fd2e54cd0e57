// The platform's two configuration stores.
//
// The library reads a key at the moment it needs the value and keeps nothing, so that a changed
// setting takes effect with the next player or the next load.
//
// Results: 0 is success. A key that is absent, or whose value has another type, is a failure and
// writes nothing. Thread: any; must not wait for long, `load` reads up to eight keys.
#ifndef PLATFORM_INCLUDE_VEXA_CONFIG_H_
#define PLATFORM_INCLUDE_VEXA_CONFIG_H_

#include <string>

// The browser platform's store. These two functions have C++ linkage.
//
// Keys that the library reads: "vmp_config_gst_debug_config" (text, up to 128 bytes),
// "vmp_config_log_level" (integer), "MediaplayerProxy" (text, up to 512 bytes),
// "force_load_change_source" (text, up to 256 bytes: parts of URLs, joined by '|'),
// "browser_media_log_level" (integer, 0 to 3).

// Reads a text. `*length` holds the capacity of `buffer` on entry and the number of bytes written
// on return, which is never more. Unit: bytes, without a terminator. A value that is longer than
// the capacity is cut.
int vexa_mas_config_get_string(const std::string& key, char* buffer, int* length);

int vexa_mas_config_get_int(const std::string& key, int* value);

extern "C" {

// The receiver's settings.
//
// Keys that the library reads: "PrefAudLang", "PrefSubLang" (ISO 639-2 codes, up to three letters),
// "ADEnabled", "SubEnabled" (integers, non-zero is true), "ParentalRating" (integer, years).

// Reads a text and terminates it. `capacity` includes the terminator; a longer value is cut.
int vexa_config_get_string(const char* key, char* buffer, int capacity);

int vexa_config_get_int(const char* key, int* value);

}  // extern "C"

#endif  // PLATFORM_INCLUDE_VEXA_CONFIG_H_
