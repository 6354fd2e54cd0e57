// The platform under check: a shared library that is opened by its name.
//
// The functions of the contract that the rules call are defined in this program
// (platform_calls.cpp) and pass each call on to the library, so that the call in progress is known
// when a rule ends.
#ifndef APPS_PLATFORM_CHECK_PLATFORM_H_
#define APPS_PLATFORM_CHECK_PLATFORM_H_

#include <string>
#include <utility>

namespace check {

// Opens the library for this process. Empty: done; otherwise the loader's complaint.
std::string openPlatform(const std::string& file);

// The address of a name in the library; null when it has none.
void* findInPlatform(const char* name);

// As above for a function that the contract demands: ends the rule when there is none.
void* requireInPlatform(const char* name);

// Names the call that the present thread makes, for as long as it lives.
class CallInProgress {
 public:
  // `name` must be a literal.
  explicit CallInProgress(const char* name);
  ~CallInProgress();
  CallInProgress(const CallInProgress&) = delete;
  CallInProgress& operator=(const CallInProgress&) = delete;

 private:
  const char* const outer_;
};

// Passes a call of `kFunction` on.
template <auto kFunction, typename... Arguments>
int forward(const char* name, Arguments&&... arguments) {
  static const auto function = reinterpret_cast<decltype(kFunction)>(requireInPlatform(name));
  const CallInProgress call(name);
  return function(std::forward<Arguments>(arguments)...);
}

}  // namespace check

#endif  // APPS_PLATFORM_CHECK_PLATFORM_H_
