// What hostile segments of Media Source Extensions are fed to.
#ifndef TESTS_FUZZ_SEGMENT_TARGETS_H_
#define TESTS_FUZZ_SEGMENT_TARGETS_H_

#include <cstddef>
#include <cstdint>

// The first byte chooses the container, the second the size of the pieces in which the rest is
// appended to a SourceBuffer.
void fuzzSegments(const uint8_t* data, std::size_t size);

#endif  // TESTS_FUZZ_SEGMENT_TARGETS_H_
