// What hostile bytes are fed to. Each target aborts when a promise is broken; a sanitizer sees the
// rest.
#ifndef TESTS_FUZZ_FUZZ_TARGETS_H_
#define TESTS_FUZZ_FUZZ_TARGETS_H_

#include <cstddef>
#include <cstdint>

// A page's message through escaping and parsing.
void fuzzMessage(const uint8_t* data, std::size_t size);

// A text through the header and the custom data cutter.
void fuzzCutters(const uint8_t* data, std::size_t size);

// A header into init data and back.
void fuzzInitData(const uint8_t* data, std::size_t size);

#endif  // TESTS_FUZZ_FUZZ_TARGETS_H_
