// Hostile bytes for what the GStreamer platform parses. Each target aborts when a promise is
// broken; a sanitizer sees the rest.
#ifndef TESTS_FUZZ_GSTREAMER_TARGETS_H_
#define TESTS_FUZZ_GSTREAMER_TARGETS_H_

#include <cstddef>
#include <cstdint>

// `pssh` boxes, the PlayReady object inside, and the object alone.
void fuzzProtectionBox(const uint8_t* data, std::size_t size);

// A licence server's answer.
void fuzzLicenceAnswer(const uint8_t* data, std::size_t size);

// A frame; the first byte chooses its codec.
void fuzzMseFrame(const uint8_t* data, std::size_t size);

// A playlist that a demuxer of segmented media is given.
void fuzzPlaylist(const uint8_t* data, std::size_t size);

// A subtitle document.
void fuzzTtml(const uint8_t* data, std::size_t size);

#endif  // TESTS_FUZZ_GSTREAMER_TARGETS_H_
