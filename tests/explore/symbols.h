// Where in the sources an operation stands.
#ifndef TESTS_EXPLORE_SYMBOLS_H_
#define TESTS_EXPLORE_SYMBOLS_H_

#include <string>

namespace explore {

// A return address, as "@1a2b", relative to the program.
std::string placeMark(const void* address);

// The return addresses of the caller's callers, as "@1a2b@3c4d...", relative to the program.
std::string callerPlace();

// `text` with each such list replaced by the first place in it that is neither the standard
// library's nor the explorer's: "vmp/url/vmp_impl_transport.cpp:41 seek".
std::string withPlaces(const std::string& text);

}  // namespace explore

#endif  // TESTS_EXPLORE_SYMBOLS_H_
