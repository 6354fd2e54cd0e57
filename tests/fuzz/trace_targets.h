// What hostile recordings are fed to.
#ifndef TESTS_FUZZ_TRACE_TARGETS_H_
#define TESTS_FUZZ_TRACE_TARGETS_H_

#include <cstddef>
#include <cstdint>

// A recording through the reader, the account of it and the rules. The reader refuses it with a
// text, or the same records come out of its packed form.
void fuzzTrace(const uint8_t* data, std::size_t size);

#endif  // TESTS_FUZZ_TRACE_TARGETS_H_
